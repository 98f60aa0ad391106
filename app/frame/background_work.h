// Long work off the user-interface thread: the start-up load, a backup, a restore. The work runs
// on a thread of its own and its outcome (a value or the exception it threw) is handed back to the
// user-interface thread, where `done` runs. The caller keeps everything else away from what the
// work touches until `done` has run (the data folder is used by one thread at a time).
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace varnel {

template <class T>
struct WorkOutcome {
  std::optional<T> value;     // set when the work ran through
  std::exception_ptr error;   // set when it threw
  bool ok() const { return !error; }
};

template <>
struct WorkOutcome<void> {
  std::exception_ptr error;
  bool ok() const { return !error; }
};

// Runs `work` on a new thread and then `done` with its outcome on the user-interface thread.
// `done` always runs (also when the screen that started the work is gone: it checks that itself),
// unless the application is shutting down.
template <class T>
void runInBackground(std::function<T()> work, std::function<void(WorkOutcome<T>)> done) {
  auto outcome = std::make_shared<WorkOutcome<T>>();
  QThread* thread = QThread::create([work = std::move(work), outcome] {
    try {
      if constexpr (std::is_void_v<T>) {
        work();
      } else {
        outcome->value.emplace(work());
      }
    } catch (...) {
      outcome->error = std::current_exception();
    }
  });
  QObject::connect(thread, &QThread::finished, QCoreApplication::instance(),
                   [thread, outcome, done = std::move(done)] {
                     thread->wait();
                     thread->deleteLater();
                     if (done) done(std::move(*outcome));
                   },
                   Qt::QueuedConnection);
  thread->start();
}

}  // namespace varnel
