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
// regular file; WriteOnly creates it or cuts it to zero (with Append: keeps
// it and writes at its end). Other mode flags (Unbuffered, Text) are passed
// on. False when it cannot be opened (a folder counts as not openable).
bool OpenFileByName(QFile& file, const std::string& path, QIODevice::OpenMode mode);

// A file written beside its final place and put there only by commit(), so a
// save that fails at any point leaves the earlier file whole and no
// temporary behind. The name is taken as exact bytes. An existing file's
// permissions are kept.
class SavedFile final : public QIODevice {
  public:
    explicit SavedFile(std::string path);
    ~SavedFile() override;  // a temporary not committed is removed
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;

    // WriteOnly only: creates the temporary in the folder of the path.
    bool open(OpenMode mode) override;
    // Everything written reached the disk and the file is in place.
    bool commit();
    // Drops what was written; the earlier file stays as it was.
    void cancelWriting();
    const std::string& path() const { return path_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

  private:
    void removeTemporary();

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
#ifdef _WIN32
    QFileDevice* windows_;  // a QSaveFile
#endif
};

}  // namespace dlv
