#include "app/core/file_menu.h"

#include "app/core/app_state.h"
#include "app/core/measurement_session.h"
#include "config/config_files.h"
#include "files/file_paths.h"

namespace dlv {

namespace {
TransferContext programContext() {
    AppState& app = App();
    return TransferContext{AppPlatform(), app.session, app.config, app.queryTimeEstimate};
}
}  // namespace

int MenuStoreConfiguration() {
    return SaveConfigFile(AppPlatform(), App().config, GetFilePaths().path[PATH_CONFIG]);
}

int MenuLoadConfiguration() {
    TransferContext context = programContext();
    const int result = LoadConfigFileAndOffer(context, GetFilePaths().path[PATH_CONFIG]);
    if (result == 1) Session().announceModelReplaced();
    return result;
}

int MenuCreateBackup() {
    TransferContext context = programContext();
    return CreateBackupFile(context, GetFilePaths().path[PATH_BACKUP]);
}

int MenuLoadBackup() {
    TransferContext context = programContext();
    return LoadBackupFile(context, GetFilePaths().path[PATH_BACKUP]);
}

void StopRecordingForReadout() {
    Session().endRecording();
}

}  // namespace dlv
