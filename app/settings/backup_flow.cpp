/*
 * Runs saving and restoring as chains of callbacks: a file dialog, for a restore also a question,
 * then a busy card, the work in the background and a closing step that reports the result. The
 * screen is held through a QPointer, because it can be destroyed while a step waits. The context
 * is held by reference throughout, so it has to outlive the last callback.
 */
#include "settings/backup_flow.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "frame/background_work.h"
#include "frame/error_display.h"
#include "frame/overlay.h"
#include "frame/qt_text.h"
#include "model/placeholders.h"
#include "settings/settings_values.h"

namespace varnel {

void saveBackupAction(QWidget* screen, UiContext& ctx) {
  QPointer<QWidget> guard(screen);
  const std::string proposed = backupFileName(ctx.state.now());
  ctx.files.pickSavePath(proposed, [guard, &ctx](std::optional<std::string> path) {
    if (!path || !guard) return;
    std::function<void()> endBusy = showBusy(guard, qs(ctx.tr("Saving the backup…")));
    AppState* state = &ctx.state;
    const std::string target = *path;
    // The work gets the state pointer and a copy of the path, and no widget: Qt widgets may be
    // used on the GUI thread alone.
    runInBackground<void>(
        [state, target] { state->saveBackupForApp(target); },
        [guard, &ctx, endBusy](WorkOutcome<void> outcome) {
          // Ended before the outcome is looked at, so the busy card goes away after a failure as
          // well.
          endBusy();
          if (!outcome.ok()) {
            displayFailure(guard.data(), ctx.state.translator(), ctx.log, outcome.error);
            return;
          }
          if (guard) showMessage(guard, qs(ctx.tr("Backup saved.")));
        });
  });
}

void restoreBackupAction(QWidget* screen, UiContext& ctx) {
  QPointer<QWidget> guard(screen);
  ctx.files.pickFile(ctx.tr("Restore"), {"json"}, [guard, &ctx](std::optional<ChosenFile> file) {
    if (!file || !guard) return;
    const ChosenFile picked = *file;
    confirmAction(
        guard, qs(ctx.tr("Restore this backup?")),
        qs(ctx.tr("Everything on this device will be replaced by the backup \"{name}\".",
                  {{"name", picked.name}})),
        qs(ctx.tr("Restore")),
        [guard, &ctx, picked](bool confirmed) {
          // Checked again, because the screen can disappear while the question is open.
          if (!confirmed || !guard) return;
          std::function<void()> endBusy = showBusy(guard, qs(ctx.tr("Restoring the backup…")));
          AppState* state = &ctx.state;
          runInBackground<AppState::RestoreWork>(
              [state, path = picked.path] { return state->restoreFileInFolder(path); },
              [guard, &ctx, endBusy](WorkOutcome<AppState::RestoreWork> outcome) {
                endBusy();
                // Gathers both places a restore can fail, the background work and finishRestore
                // below, into one report.
                std::exception_ptr failure = outcome.error;
                if (!failure) {
                  try {
                    // Reached without a background error only, so the outcome holds a value to
                    // move from.
                    ctx.state.finishRestore(std::move(*outcome.value));
                  } catch (...) {
                    failure = std::current_exception();
                  }
                }
                if (failure) {
                  displayFailure(guard.data(), ctx.state.translator(), ctx.log, failure);
                  return;
                }
                if (guard) showMessage(guard, qs(ctx.tr("Backup restored.")));
              });
        },
        true);
  });
}

}  // namespace varnel
