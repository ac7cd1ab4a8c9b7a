#pragma once

#include <optional>
#include <string>
#include <string_view>

// Rules of the mainland resident identity number and the masked forms the service keeps.
namespace serveridentity
{

struct Date
{
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Date &, const Date &) = default;
};

// The check character for the first 17 digits (weights 7,9,10,5,8,4,2,1,6,3,7,9,10,5,8,4,2;
// the weighted sum modulo 11 indexes "10X98765432"). None when the input is not 17 digits.
std::optional<char> checkCharacter(std::string_view first17);

// The birth date of a well-formed number whose check character matches (a lower-case x is
// accepted), or none. `today` bounds the date: a birth date after it is refused.
std::optional<Date> birthDate(std::string_view idNumber, const Date &today);

// Whole years from `birth` to `today` (the birthday itself counts as reached).
int ageOn(const Date &birth, const Date &today);

// "张**": the first character kept, every further character (UTF-8 code point) as "*".
std::string maskName(std::string_view name);
// The first 3 and last 4 characters kept, the rest as "*".
std::string maskIdNumber(std::string_view idNumber);

// A legal name: 2 to 30 characters, CJK ideographs, Latin letters, the middle dot of minority
// names and inner blanks. Input must be valid UTF-8 (JSON text always is).
bool isPlausibleName(std::string_view name);

} // namespace serveridentity
