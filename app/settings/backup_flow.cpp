#include "settings/backup_flow.h"

#include <QPointer>
#include <QSaveFile>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#include "frame/background_work.h"
#include "frame/error_display.h"
#include "frame/overlay.h"
#include "model/placeholders.h"
#include "settings/settings_values.h"

namespace varnel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) {
  // QSaveFile writes a temporary file beside the target, flushes it to disk and renames it into
  // place on commit; until then the name holds what it held before (or nothing).
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) {
    throw std::runtime_error(file.errorString().toStdString());
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const qint64 chunk = static_cast<qint64>(std::min<size_t>(bytes.size() - done, 64u << 20));
    const qint64 written = file.write(bytes.data() + done, chunk);
    if (written <= 0) {
      const std::string why = file.errorString().toStdString();
      file.cancelWriting();
      throw std::runtime_error(why);
    }
    done += static_cast<size_t>(written);
  }
  if (!file.commit()) throw std::runtime_error(file.errorString().toStdString());
}

std::string readPickedFile(const std::string& path, uint64_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  std::string bytes;
  try {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error(path + ": " + std::strerror(errno));
      }
      if (n == 0) break;
      // The file may have grown since its size was checked: never read past the limit.
      if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
        throw OpError(std::string(kBackupFileTooLargeText));
      }
      if (bytes.empty()) bytes.reserve(1 << 20);
      bytes.append(buffer, static_cast<size_t>(n));
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return bytes;
}

void saveBackupAction(QWidget* screen, UiContext& ctx) {
  QPointer<QWidget> guard(screen);
  const std::string proposed = backupFileName(ctx.state.now());
  ctx.files.pickSavePath(proposed, [guard, &ctx](std::optional<std::string> path) {
    if (!path || !guard) return;
    std::function<void()> endBusy = showBusy(guard, qs(ctx.tr("Saving the backup…")));
    AppState* state = &ctx.state;
    const std::string target = *path;
    runInBackground<void>(
        [state, target] {
          const std::string text = state->buildBackupForApp();
          writeFileAtomically(target, text);
        },
        [guard, &ctx, endBusy](WorkOutcome<void> outcome) {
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
    if (file->size > kMaxBackupBytes) {
      showMessage(guard, qs(ctx.tr(kBackupFileTooLargeText)), true);
      return;
    }
    const ChosenFile picked = *file;
    confirmAction(
        guard, qs(ctx.tr("Restore this backup?")),
        qs(ctx.tr("Everything on this device will be replaced by the backup \"{name}\".",
                  {{"name", picked.name}})),
        qs(ctx.tr("Restore")),
        [guard, &ctx, picked](bool confirmed) {
          if (!confirmed || !guard) return;
          std::function<void()> endBusy = showBusy(guard, qs(ctx.tr("Restoring the backup…")));
          AppState* state = &ctx.state;
          runInBackground<AppState::RestoreWork>(
              [state, path = picked.path] {
                AppState::RestoreWork work;
                std::string bytes;
                try {
                  bytes = readPickedFile(path, kMaxBackupBytes);
                } catch (...) {
                  work.error = std::current_exception();
                  return work;
                }
                return state->restoreInFolder(bytes);
              },
              [guard, &ctx, endBusy](WorkOutcome<AppState::RestoreWork> outcome) {
                endBusy();
                std::exception_ptr failure = outcome.error;
                if (!failure) {
                  try {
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
