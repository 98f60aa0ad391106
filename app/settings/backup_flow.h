// The two flows of the "Your data" section: saving all data to one backup file and replacing all
// data with a picked backup file. The heavy part of each (building and writing the backup, or
// reading, checking and writing a restore and loading the data again) runs on a worker thread
// under a busy card: the window keeps painting and nothing that changes data can start until the
// flow ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/ui_context.h"
#include "io/translation.h"
#include "storage/backup.h"

class QWidget;

namespace varnel {

// "Back up": proposes varnel-backup-YYYY-MM-DD.json in the save dialog, then writes the backup
// atomically under the chosen name as it is built (saveBackupFile). "Backup saved." is shown once the file is
// complete on disk; a failure is shown and leaves no file under that name.
void saveBackupAction(QWidget* screen, UiContext& ctx);

// "Restore": picks a .json file, asks for confirmation, then restores it as it is read (of any
// size: it is never held whole) and reloads all data. "Backup restored." only when all of that succeeded;
// a refusal or failure is shown, and a refused backup leaves the data folder as it was.
void restoreBackupAction(QWidget* screen, UiContext& ctx);

}  // namespace varnel
