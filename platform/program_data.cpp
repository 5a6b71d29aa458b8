/*
 * Works out the folder where the program keeps its data, either from an environment override or
 * from the documents location, and gives every Platform a default answer to whether its program
 * folder can be written. Paths are held as std::string and go to and from QString through
 * EncodeFileName and DecodeFileName.
 */
#include "platform/program_data.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include "platform/file_names.h"
#include "platform/platform.h"

namespace dlv {

std::string ProgramDataFolder() {
    const QByteArray env = qgetenv("DLV7418_DATA_DIR");
    // The folder keeps the exact bytes it was given.
    if (!env.isEmpty()) return EncodeFileName(QDir::cleanPath(DecodeFileName(env.toStdString())));
#ifdef Q_OS_WIN
    // On Windows the PUBLIC variable leads to the common documents folder; when it is unset, the
    // user's own documents folder is used instead.
    QString documents = qEnvironmentVariable("PUBLIC");
    documents = documents.isEmpty()
                    ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                    : documents + "/Documents";
    return EncodeFileName(QDir::toNativeSeparators(documents + "/halvorn/Delvametra 7418"));
#else
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return EncodeFileName(documents + "/halvorn/Delvametra 7418");
#endif
}

bool Platform::programDirectoryWritable() {
    const std::string directory = programDirectory();
    // With no program folder known, as QuietPlatform reports, the folder counts as not writable.
    if (directory.empty()) return false;
    const QFileInfo info(DecodeFileName(directory));
    return info.isDir() && info.isWritable();
}

}  // namespace dlv
