#pragma once
// File names as the program keeps them: byte strings in the system's
// file-name encoding, passed to the system unchanged. Qt's own conversion
// (QFile::encodeName/decodeName) cannot carry a name that is not valid in that
// encoding (a byte 0xFF under UTF-8 becomes U+FFFD), so files named by the
// user are opened here on their exact bytes.

#include <QFile>
#include <QIODevice>
#include <QString>

#include <string>

namespace dlv {

// The name for showing or for Qt: QFile::decodeName, except that a byte that
// is not part of a valid sequence of the encoding becomes the lone surrogate
// U+DC80..U+DCFF, so EncodeFileName gives back exactly the same bytes.
QString DecodeFileName(const std::string& bytes);
// The inverse: QFile::encodeName, with each lone surrogate U+DC80..U+DCFF
// turned back into its byte.
std::string EncodeFileName(const QString& name);

// Opens file on exactly the bytes of path. ReadOnly opens an existing
// regular file only: a FIFO, a device or a socket is refused without
// waiting for a writer. WriteOnly creates a regular file or cuts it to zero
// (with Append: keeps it and writes at its end), and writes into a
// character device or a FIFO that a program reads (never waiting for one);
// a block device or a socket is refused. Other mode flags (Unbuffered,
// Text) are passed on. False when it cannot be opened (a folder counts as
// not openable); errno then tells why.
bool OpenFileByName(QFile& file, const std::string& path, QIODevice::OpenMode mode);

// What stands at path (symbolic links followed) when it is not a regular
// file: "a folder", "a FIFO", "a character device", "a block device", "a
// socket"; empty for a regular file or nothing at all.
std::string SpecialFileKind(const std::string& path);

// A file written beside its final place and put there only by commit(), so a
// save that fails at any point leaves the earlier file whole and no
// temporary behind. The name is taken as exact bytes. An existing file's
// permissions are kept.
//
// The temporary is "<path>.<8 hex digits>.tmp", locked while it is written.
// One that a killed program left behind (no lock, untouched for
// STALE_TEMPORARY_SECONDS) is removed at the next save into its folder.
//
// A path that names a character device or a FIFO (/dev/null, a terminal, a
// pipe another program reads) is what the person wants written to: it is
// written into directly, never replaced. A block device, a socket or a
// folder is refused. errorString() says why an open or a write failed.
class SavedFile final : public QIODevice {
  public:
    static constexpr int STALE_TEMPORARY_SECONDS = 2;

    explicit SavedFile(std::string path);
    ~SavedFile() override;  // a temporary not committed is removed
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;

    // WriteOnly only: creates the temporary in the folder of the path (or
    // opens the device or FIFO the path names).
    bool open(OpenMode mode) override;
    // Everything written reached the disk and the file is in place.
    bool commit();
    // Drops what was written; the earlier file stays as it was. (What went
    // into a device or a FIFO has gone.)
    void cancelWriting();
    const std::string& path() const { return path_; }
    // Open on a device or a FIFO, not on a temporary.
    bool direct() const { return direct_; }
    // Whether `bytes` more fit on the file system of the temporary, as far
    // as the system tells (true when it does not, and for a device); free
    // gets the bytes left, or -1 when unknown.
    bool roomFor(qint64 bytes, qint64* free = nullptr) const;

    // Whether a save to path could open, found without creating anything in
    // its place and without opening a device or a FIFO; why says what stands
    // in the way when not.
    static bool canOpen(const std::string& path, std::string* why = nullptr);

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    void removeTemporary();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
    bool direct_ = false;
#ifdef _WIN32
    QFileDevice* windows_;  // a QSaveFile
#endif
};

}  // namespace dlv
