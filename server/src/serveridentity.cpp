/*
 * Checks an 18-character identity number, derives a birth date and an age from it, and masks names
 * and numbers. birthDate relies on checkCharacter to prove that the first 17 characters are digits
 * before digitsToInt reads any of them. The name functions count code points from lead bytes
 * alone, so they depend on valid UTF-8. Nothing here keeps state or reads a clock: the caller
 * passes today's date in.
 */
#include "serveridentity.h"

#include <vector>

namespace serveridentity
{

namespace
{

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, because it indexes the table as m - 1.
int daysInMonth(int y, int m)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Does no checking of its own: a character other than a digit would give a meaningless number.
int digitsToInt(std::string_view s)
{
    int v = 0;
    for (const char c : s) {
        v = v * 10 + (c - '0');
    }
    return v;
}

// The lead byte alone decides how many bytes a character takes, and each later byte adds six bits:
// E5 BC A0 gives 0x5F20. A sequence cut short by the end still yields one entry.
std::vector<char32_t> decodeUtf8(std::string_view s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::size_t firstCharacterBytes(std::string_view s)
{
    if (s.empty()) {
        return 0;
    }
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // Clamped so that a truncated character cannot make the caller skip past the end.
    return n > s.size() ? s.size() : n;
}

} // namespace

std::optional<char> checkCharacter(std::string_view first17)
{
    static const int weights[17] = { 7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2 };
    static const char checks[] = "10X98765432";
    if (first17.size() != 17) {
        return std::nullopt;
    }
    int sum = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        if (first17[i] < '0' || first17[i] > '9') {
            return std::nullopt;
        }
        sum += (first17[i] - '0') * weights[i];
    }
    // The remainder is 0 to 10, one index for each of the 11 characters; remainder 2 gives 'X'.
    return checks[sum % 11];
}

std::optional<Date> birthDate(std::string_view idNumber, const Date &today)
{
    if (idNumber.size() != 18) {
        return std::nullopt;
    }
    const auto expected = checkCharacter(idNumber.substr(0, 17));
    char last = idNumber[17];
    if (last == 'x') {
        last = 'X';
    }
    if (!expected || *expected != last) {
        return std::nullopt;
    }
    const Date d { digitsToInt(idNumber.substr(6, 4)), digitsToInt(idNumber.substr(10, 2)), digitsToInt(idNumber.substr(12, 2)) };
    // The month is tested before daysInMonth runs, which keeps its table index in range.
    if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month)) {
        return std::nullopt;
    }
    // The first field that differs decides, from year down to day; a birth date equal to today is
    // accepted.
    const bool future = d.year != today.year ? d.year > today.year : d.month != today.month ? d.month > today.month : d.day > today.day;
    if (future) {
        return std::nullopt;
    }
    return d;
}

int ageOn(const Date &birth, const Date &today)
{
    int age = today.year - birth.year;
    // Born 2000-02-29 and asked on 2018-02-28: 18 by years, but 28 < 29 takes it to 17; on 1 March
    // it is 18.
    if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) {
        --age;
    }
    return age;
}

std::string maskName(std::string_view name)
{
    const std::size_t first = firstCharacterBytes(name);
    std::string out(name.substr(0, first));
    out.append(decodeUtf8(name.substr(first)).size(), '*');
    return out;
}

std::string maskIdNumber(std::string_view idNumber)
{
    // At seven or fewer the kept 3 + 4 characters would reveal everything, and the subtraction
    // below could wrap. A full 18 gets 11 stars.
    if (idNumber.size() <= 7) {
        return std::string(idNumber.size(), '*');
    }
    std::string out(idNumber.substr(0, 3));
    out.append(idNumber.size() - 7, '*');
    out.append(idNumber.substr(idNumber.size() - 4));
    return out;
}

bool isPlausibleName(std::string_view name)
{
    const auto chars = decodeUtf8(name);
    // The length test comes first, so front() and back() never see an empty list.
    if (chars.size() < 2 || chars.size() > 30 || chars.front() == U' ' || chars.back() == U' ') {
        return false;
    }
    for (const char32_t c : chars) {
        const bool cjk = (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
        const bool latin = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        const bool dot = c == 0x00B7 || c == 0x2022 || c == 0x30FB;
        if (!cjk && !latin && !dot && c != U' ') {
            return false;
        }
    }
    return true;
}

} // namespace serveridentity
