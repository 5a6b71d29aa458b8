#pragma once
// Small helpers several panels share: date and time stamps for files, two
// in-place text edits and the print set-up applied before every print.
// The Yes/No question AskYesNo is in app/platform/platform.h.

#include <ctime>
#include <string>

namespace dlv {

class Platform;

// The nine fields of the standard library's calendar time, with the year
// stored as the full year (2013, not 113) and the month counted 0..11.
struct BrokenDownTime {
    int sec = 0;
    int min = 0;
    int hour = 0;
    int mday = 0;
    int mon = 0;   // 0..11
    int year = 0;  // full year
    int wday = 0;
    int yday = 0;
    int isdst = 0;
};

// Fills the record with the current local date and time.
void ReadLocalTime(BrokenDownTime& time);
// The local time of a moment.
void LocalTimeOf(std::time_t at, BrokenDownTime& time);
// "dd.mm.yyyy" (day, month 1..12, full year).
std::string DateStamp(const BrokenDownTime& time);
// "hh:mm:ss".
std::string TimeStamp(const BrokenDownTime& time);

// Every a in the text becomes b, in place; returns the text.
std::string& ReplaceChar(std::string& text, char a, char b);
char* ReplaceChar(char* text, char a, char b);
// Removes leading and trailing blanks (the blank character only, not tabs), in
// place; returns the text.
std::string& TrimBlanks(std::string& text);
char* TrimBlanks(char* text);

// Configures the platform's next print: the print-area pair -1 and 0 (fit the
// page, keep the proportions), then the resolutions, the colour mode and the
// orientation of the given settings (the print fields of the interface
// settings record).
void ApplyPrintSettings(Platform& platform, int colourMode, int orientation, int horizontalDpi,
                        int verticalDpi);

}  // namespace dlv
