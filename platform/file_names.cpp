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
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <ctime>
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

std::string SpecialFileKind(const std::string&) {
    return {};
}

#else

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

// A device or FIFO a save writes into: a character device (/dev/null, a
// terminal) or a FIFO.
bool WrittenInto(mode_t mode) {
    return S_ISCHR(mode) || S_ISFIFO(mode);
}

// The descriptor back to blocking I/O after an open that must not wait.
void Blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

std::string SpecialFileKind(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return {};
    return KindOf(info.st_mode);
}

bool OpenFileByName(QFile& file, const std::string& path, QIODevice::OpenMode mode) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Never wait at the open: a FIFO without a writer (reading) or a reader
    // (writing) would hold the program for ever.
    int flags = O_CLOEXEC | O_NONBLOCK;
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
    const bool stated = ::fstat(fd, &info) == 0;
    // Reading takes a regular file only; writing also goes into a
    // character device or a FIFO.
    const bool usable = stated && (S_ISREG(info.st_mode) || (mode.testFlag(QIODevice::WriteOnly) &&
                                                             WrittenInto(info.st_mode)));
    if (!usable) {
        ::close(fd);
        errno = stated && S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    Blocking(fd);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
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

bool SavedFile::roomFor(qint64, qint64* free) const {
    if (free != nullptr) *free = -1;
    return true;
}

bool SavedFile::canOpen(const std::string& path, std::string* why) {
    SavedFile probe(path);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.cancelWriting();
        return true;
    }
    if (why != nullptr) *why = probe.errorString().toStdString();
    return false;
}

#else

namespace {

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// "<name>.<8 hex digits>.tmp": a temporary of SavedFile.
bool IsTemporaryName(const std::string& name) {
    constexpr std::size_t tail = 1 + 8 + 4;  // ".xxxxxxxx.tmp"
    if (name.size() <= tail || name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
    const std::size_t dot = name.size() - tail;
    if (name[dot] != '.') return false;
    for (std::size_t i = dot + 1; i < dot + 9; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Removes the temporaries in the folder of path that no save holds any more:
// ours (this user's regular files of the pattern), not locked by a running
// save, and untouched for a moment (a save locks its temporary right after
// creating it).
void RemoveStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name)) continue;
        const int fd =
            ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            now - info.st_mtime >= SavedFile::STALE_TEMPORARY_SECONDS &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// The path with a symbolic link followed: a link stays a link, the file it
// points to is what a save replaces.
std::string Resolved(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* target = ::realpath(path.c_str(), nullptr)) {
            std::string resolved = target;
            std::free(target);
            return resolved;
        }
    }
    return path;
}

}  // namespace

SavedFile::SavedFile(std::string path) : path_(std::move(path)) {}

SavedFile::~SavedFile() {
    removeTemporary();
}

bool SavedFile::open(OpenMode mode) {
    if (isOpen() || mode != QIODevice::WriteOnly || path_.empty()) return false;
    failed_ = false;
    direct_ = false;
    path_ = Resolved(path_);
    struct stat earlier {};
    const bool exists = ::stat(path_.c_str(), &earlier) == 0;
    if (exists && !S_ISREG(earlier.st_mode)) {
        if (!WrittenInto(earlier.st_mode)) {
            setErrorString(QStringLiteral("it is %1, not a regular file")
                               .arg(QString::fromLatin1(KindOf(earlier.st_mode))));
            return false;
        }
        // A device or a FIFO is written into, never replaced; a FIFO that no
        // program reads is refused at once rather than waited for.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            setErrorString(errno == ENXIO ? QStringLiteral("no program reads from the FIFO")
                                          : SystemError());
            return false;
        }
        Blocking(fd_);
        direct_ = true;
        return QIODevice::open(mode);
    }
    RemoveStaleTemporaries(path_);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", QRandomGenerator::global()->generate());
        temporary_ = path_ + suffix;
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        setErrorString(SystemError());
        temporary_.clear();
        return false;
    }
    // Held while the save runs: a save into the same folder leaves it be.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    if (exists) ::fchmod(fd_, earlier.st_mode & 07777);
    return QIODevice::open(mode);
}

bool SavedFile::roomFor(qint64 bytes, qint64* free) const {
    if (free != nullptr) *free = -1;
    struct statvfs space {};
    if (fd_ < 0 || direct_ || ::fstatvfs(fd_, &space) != 0) return true;
    // The superuser may also fill the blocks kept back for it.
    const auto blocks = ::geteuid() == 0 ? space.f_bfree : space.f_bavail;
    const auto left = static_cast<qint64>(blocks) * static_cast<qint64>(space.f_frsize);
    if (free != nullptr) *free = left;
    return left >= bytes;
}

bool SavedFile::canOpen(const std::string& path, std::string* why) {
    const std::string target = Resolved(path);
    struct stat info {};
    if (!target.empty() && ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        std::string problem;
        if (!WrittenInto(info.st_mode)) {
            problem = std::string("it is ") + KindOf(info.st_mode) + ", not a regular file";
        } else if (::access(target.c_str(), W_OK) != 0) {
            problem = std::strerror(errno);
        }
        if (why != nullptr) *why = problem;
        return problem.empty();
    }
    SavedFile probe(path);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.cancelWriting();
        return true;
    }
    if (why != nullptr) *why = probe.errorString().toLocal8Bit().toStdString();
    return false;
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
            setErrorString(n == 0 ? QStringLiteral("nothing could be written") : SystemError());
            return -1;
        }
        done += n;
    }
    return done;
}

bool SavedFile::commit() {
    if (fd_ < 0 || !isOpen()) return false;
    QIODevice::close();
    if (direct_) {
        // A device or a FIFO: what was written has gone; only the close is
        // left to fail.
        const bool closed = ::close(fd_) == 0;
        if (!closed && !failed_) setErrorString(SystemError());
        fd_ = -1;
        return closed && !failed_;
    }
    bool written = !failed_;
    if (written && ::fsync(fd_) != 0) {
        setErrorString(SystemError());
        written = false;
    }
    const bool closed = ::close(fd_) == 0;
    if (written && !closed) setErrorString(SystemError());
    fd_ = -1;
    if (written && closed && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        setErrorString(SystemError());
        written = false;
    }
    if (!written || !closed) {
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
