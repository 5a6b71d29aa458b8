/*
 * Fills the BrokenDownTime record from the C library's local time, formats it as date and time
 * stamps, edits text in place (for both std::string and C strings) and hands a print set-up to the
 * platform. ReadLocalTime is LocalTimeOf applied to the current moment, so both stamps accept a
 * record filled by either.
 */
#include "files/helpers.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace dlv {

void ReadLocalTime(BrokenDownTime& time) {
    LocalTimeOf(std::time(nullptr), time);
}

void LocalTimeOf(std::time_t at, BrokenDownTime& time) {
    // The reentrant localtime variants write into this caller-owned tm rather than a shared static
    // one.
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &at);
#else
    localtime_r(&at, &local);
#endif
    time.sec = local.tm_sec;
    time.min = local.tm_min;
    time.hour = local.tm_hour;
    time.mday = local.tm_mday;
    time.mon = local.tm_mon;
    // tm_year counts from 1900, so 113 becomes 2013.
    time.year = local.tm_year + 1900;
    time.wday = local.tm_wday;
    time.yday = local.tm_yday;
    time.isdst = local.tm_isdst;
}

std::string DateStamp(const BrokenDownTime& time) {
    char text[48];
    // The month is stored as 0..11, hence +1: mday 5, mon 0, year 2013 gives "05.01.2013".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", time.mday, time.mon + 1, time.year);
    return text;
}

std::string TimeStamp(const BrokenDownTime& time) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.min, time.sec);
    return text;
}

std::string& ReplaceChar(std::string& text, char a, char b) {
    for (char& c : text) {
        if (c == a) c = b;
    }
    return text;
}

char* ReplaceChar(char* text, char a, char b) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p == a) *p = b;
    }
    return text;
}

std::string& TrimBlanks(std::string& text) {
    // Empty or all-blank text finds no position and is cleared.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return text;
    }
    const std::size_t last = text.find_last_not_of(' ');
    // For "  ab ", first is 2 and last is 3, leaving "ab".
    text = text.substr(first, last - first + 1);
    return text;
}

char* TrimBlanks(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    std::size_t first = 0;
    while (text[first] == ' ') ++first;
    // Trailing blanks are cut first, so length is the new end and length - first + 1 moves the
    // terminator too: " ab " moves three bytes, "ab\0".
    if (first > 0) std::memmove(text, text + first, length - first + 1);
    return text;
}

void ApplyPrintSettings(Platform& platform, int colourMode, int orientation, int horizontalDpi,
                        int verticalDpi) {
    PrintSettings settings;
    settings.printAreaWidth = -1;
    settings.printAreaHeight = 0;
    settings.horizontalDpi = horizontalDpi;
    settings.verticalDpi = verticalDpi;
    settings.colourMode = colourMode;
    settings.orientation = orientation;
    platform.setPrintSettings(settings);
}

}  // namespace dlv
