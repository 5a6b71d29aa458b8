#include "platform/file_names.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dlv {

namespace {

constexpr char16_t ESCAPE_BASE = 0xDC00;

// The length of the valid UTF-8 sequence at i, or 0 when the byte there does
// not start one.
int validSequenceAt(const std::string& bytes, std::size_t i) {
    for (std::size_t length = 1; length <= 4 && i + length <= bytes.size(); ++length) {
        const QByteArray piece(bytes.data() + i, static_cast<qsizetype>(length));
        if (QString::fromUtf8(piece).toUtf8() == piece) return static_cast<int>(length);
    }
    return 0;
}

bool isEscapedByte(QChar c) {
    return c.unicode() >= ESCAPE_BASE + 0x80 && c.unicode() <= ESCAPE_BASE + 0xFF;
}

}  // namespace

QString DecodeFileName(const std::string& bytes) {
    const QByteArray raw = QByteArray::fromStdString(bytes);
    const QString name = QFile::decodeName(raw);
    if (QFile::encodeName(name) == raw) return name;
    // Not valid in the encoding, which is then UTF-8 (a single-byte encoding
    // decodes every byte): keep each stray byte as its surrogate.
    QString escaped;
    for (std::size_t i = 0; i < bytes.size();) {
        const int length = validSequenceAt(bytes, i);
        if (length > 0) {
            escaped += QString::fromUtf8(bytes.data() + i, length);
            i += static_cast<std::size_t>(length);
        } else {
            escaped +=
                QChar(static_cast<char16_t>(ESCAPE_BASE + static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return escaped;
}

std::string EncodeFileName(const QString& name) {
    std::string bytes;
    QString run;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            run += c;
            run += name[++i];
        } else if (isEscapedByte(c)) {
            bytes += QFile::encodeName(run).toStdString();
            run.clear();
            bytes += static_cast<char>(c.unicode() - ESCAPE_BASE);
        } else {
            run += c;
        }
    }
    return bytes + QFile::encodeName(run).toStdString();
}

#ifdef _WIN32

bool OpenFileByName(QFile& file, const std::string& path, QIODevice::OpenMode mode) {
    file.setFileName(DecodeFileName(path));
    return file.open(mode);
}

#else

bool OpenFileByName(QFile& file, const std::string& path, QIODevice::OpenMode mode) {
    if (path.empty()) return false;
    int flags = O_CLOEXEC;
    if (mode.testFlag(QIODevice::ReadOnly) && mode.testFlag(QIODevice::WriteOnly)) {
        flags |= O_RDWR | O_CREAT;
    } else if (mode.testFlag(QIODevice::WriteOnly)) {
        flags |= O_WRONLY | O_CREAT;
    } else {
        flags |= O_RDONLY;
    }
    if (mode.testFlag(QIODevice::Append)) {
        flags |= O_APPEND;
    } else if (mode.testFlag(QIODevice::WriteOnly) &&
               (mode.testFlag(QIODevice::Truncate) || !mode.testFlag(QIODevice::ReadOnly))) {
        flags |= O_TRUNC;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
        !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

#endif

#ifdef _WIN32

// Windows names are wide; QSaveFile carries the same contract there.
SavedFile::SavedFile(std::string path)
    : path_(std::move(path)), windows_(new QSaveFile(DecodeFileName(path_), this)) {}

SavedFile::~SavedFile() = default;

bool SavedFile::open(OpenMode mode) {
    return mode == QIODevice::WriteOnly && windows_->open(mode) && QIODevice::open(mode);
}

qint64 SavedFile::readData(char*, qint64) {
    return -1;
}

qint64 SavedFile::writeData(const char* data, qint64 size) {
    return windows_->write(data, size);
}

bool SavedFile::commit() {
    QIODevice::close();
    return static_cast<QSaveFile*>(windows_)->commit();
}

void SavedFile::cancelWriting() {
    if (isOpen()) QIODevice::close();
    static_cast<QSaveFile*>(windows_)->cancelWriting();
}

void SavedFile::removeTemporary() {}

#else

SavedFile::SavedFile(std::string path) : path_(std::move(path)) {}

SavedFile::~SavedFile() {
    removeTemporary();
}

bool SavedFile::open(OpenMode mode) {
    if (isOpen() || mode != QIODevice::WriteOnly || path_.empty()) return false;
    failed_ = false;
    // A symbolic link stays a link: the file it points to is replaced.
    struct stat link {};
    if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* target = ::realpath(path_.c_str(), nullptr)) {
            path_ = target;
            std::free(target);
        }
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", QRandomGenerator::global()->generate());
        temporary_ = path_ + suffix;
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        return false;
    }
    struct stat earlier {};
    if (::stat(path_.c_str(), &earlier) == 0) {
        if (S_ISDIR(earlier.st_mode)) {
            removeTemporary();
            return false;
        }
        ::fchmod(fd_, earlier.st_mode & 07777);
    }
    return QIODevice::open(mode);
}

qint64 SavedFile::readData(char*, qint64) {
    return -1;
}

qint64 SavedFile::writeData(const char* data, qint64 size) {
    if (fd_ < 0 || failed_) return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
            return -1;
        }
        done += n;
    }
    return done;
}

bool SavedFile::commit() {
    if (fd_ < 0 || !isOpen()) return false;
    QIODevice::close();
    const bool written = !failed_ && ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        removeTemporary();
        return false;
    }
    temporary_.clear();
    return true;
}

void SavedFile::cancelWriting() {
    if (isOpen()) QIODevice::close();
    removeTemporary();
}

void SavedFile::removeTemporary() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

#endif

}  // namespace dlv
