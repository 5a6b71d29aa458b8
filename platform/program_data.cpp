#include "platform/program_data.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace dlv {

std::string ProgramDataFolder() {
    const QByteArray env = qgetenv("DLV7418_DATA_DIR");
    if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env)).toStdString();
#ifdef Q_OS_WIN
    QString documents = qEnvironmentVariable("PUBLIC");
    documents = documents.isEmpty()
                    ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                    : documents + "/Documents";
    return QDir::toNativeSeparators(documents + "/halvorn/Delvametra 7418").toStdString();
#else
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (documents + "/halvorn/Delvametra 7418").toStdString();
#endif
}

}  // namespace dlv
