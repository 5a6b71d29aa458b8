#pragma once
// Each test gets its own empty program data folder below the one CTest gives
// the test program (DLV7418_DATA_DIR), so no test touches the home folder and
// no test sees another's files.

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dlvtest {

inline std::filesystem::path testsBaseFolder() {
    static const std::filesystem::path base = [] {
        const QByteArray env = qgetenv("DLV7418_DATA_DIR");
        std::filesystem::path path = env.isEmpty()
                                         ? std::filesystem::temp_directory_path() / "dlv7418-tests"
                                         : std::filesystem::path(env.toStdString());
        return path;
    }();
    return base;
}

// Points DLV7418_DATA_DIR at <base>/<suite>.<test>/data (not created) and
// returns that folder; <base>/<suite>.<test> is emptied first.
inline std::filesystem::path usePrivateDataDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const std::filesystem::path root = testsBaseFolder() / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::filesystem::path data = root / "data";
    qputenv("DLV7418_DATA_DIR", QByteArray::fromStdString(data.string()));
    return data;
}

inline std::vector<unsigned char> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dlvtest
