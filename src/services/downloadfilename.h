#pragma once

#include <QString>

// How an installer is named on disk. The game card and the detail page build the name; the
// download service makes whatever name it is given safe before it touches the disk.
namespace DownloadFileName
{
// The game's name with spaces turned into "_", then "_", the version and an extension: the
// first of ".apk", ".exe", ".dmg", ".ipa", ".deb" found anywhere in the lower-cased address,
// ".exe" when none is. "Star Rail", "1.2", ".../setup.EXE" gives "Star_Rail_1.2.exe".
[[nodiscard]] QString forGame(const QString &name, const QString &version, const QString &url);

// A name that can only ever denote a file directly inside the downloads folder, on Windows as
// well as here: separators, reserved and control characters become "_", as do trailing dots
// and spaces (Windows drops them); "", "." and ".." become "_"; device names such as "CON"
// or "lpt1.txt" get a leading "_"; and an over-long name is shortened to at most MaxBytes of
// UTF-8, keeping its extension, so that the name and the transfer's temporary name both fit
// the file system's 255-byte limit.
[[nodiscard]] QString sanitize(const QString &fileName);

inline constexpr int MaxBytes = 200;
}
