// A data folder in memory for crash tests. It keeps apart what a power cut would keep (data flushed
// by its file's flush, folder entries flushed by their folder's flush) from what only the running
// process sees, and it can fail or stop at a chosen step:
//   - fail: the step throws StorageError, as a full or read-only disk does;
//   - stop: the step throws CrashStop (not a std::exception, so nothing in the app catches it),
//     leaving the folder as a killed process leaves it: every finished step is seen by the next run;
//   - crash images: after every step, the states a power cut at that moment may leave (unflushed
//     data lost, and of the folder changes not yet flushed: none, the first one, the first two ...,
//     a rename being one change;
//     a file overwritten in place and not yet flushed may hold its old bytes, its new ones, or the
//     new ones torn: their first half over the old).
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "storage/file_ops.h"

namespace varnel::testing {

struct CrashStop {};

// path -> content
using FolderImage = std::map<std::string, std::string>;

class MemoryFileOps final : public FileOps {
 public:
  MemoryFileOps() = default;
  // A folder as a run after a crash finds it: everything in the image is on the disk.
  explicit MemoryFileOps(const FolderImage& image) {
    for (const auto& [path, bytes] : image) {
      auto node = std::make_shared<Node>();
      node->data = node->durable = bytes;
      current_[path] = durable_[path] = node;
      addParents(path);
    }
  }

  enum class Fault { none, fail, stop };
  // The step counted `step` (from 1) fails or stops; 0 turns it off.
  void faultAt(int step, Fault fault) {
    faultStep_ = step;
    fault_ = fault;
  }
  // Besides, every step whose failure text ("cannot remove <path>", "cannot flush folder <dir>")
  // `holds` gives true fails, as long as it is set: a file that another program holds, a disk
  // that has gone read-only.
  std::function<bool(const std::string& what)> failWhen;
  int steps() const { return steps_; }
  // What the step counted `step` (from 1) did, as its failure text names it.
  const std::string& stepName(int step) const { return stepNames_.at(static_cast<size_t>(step - 1)); }
  // Called after every step with the images a power cut just then may leave.
  std::function<void(std::vector<FolderImage>)> onStep;

  // What the running process sees.
  FolderImage visible() const {
    FolderImage out;
    for (const auto& [path, node] : current_) out[path] = node->data;
    return out;
  }

  std::vector<FolderImage> crashImages() const {
    std::vector<FolderImage> out;
    // Folder changes not yet flushed are lost from the one that is at the cut onwards.
    for (size_t kept = 0; kept <= pending_.size(); ++kept) {
      std::map<std::string, std::shared_ptr<Node>> names = durable_;
      for (size_t i = 0; i < kept; ++i) apply(names, pending_[i]);
      // Files overwritten in place: old, torn or new bytes (each file the same way, which is
      // enough while one file at a time is overwritten in place).
      for (int reached = 0; reached < 3; ++reached) {
        FolderImage image;
        for (const auto& [path, node] : names) {
          if (!node->inPlace || node->data == node->durable) image[path] = node->durable;
          else if (reached == 0) image[path] = node->durable;
          else if (reached == 1) image[path] = torn(node->durable, node->data);
          else image[path] = node->data;
        }
        if (std::find(out.begin(), out.end(), image) == out.end()) out.push_back(std::move(image));
      }
    }
    return out;
  }

  // What a write of `next` over `old` in place leaves when it stops halfway.
  static std::string torn(const std::string& old, const std::string& next) {
    const size_t half = next.size() / 2;
    return next.substr(0, half) + (old.size() > half ? old.substr(half) : std::string());
  }

  // ---- FileOps ------------------------------------------------------------------------------
  void makeDirectory(const std::string& path) override {
    if (current_.count(path)) throw StorageError("cannot create folder " + path + ": a file is there");
    dirs_.insert(path);
  }
  bool isDirectory(const std::string& path) override { return dirs_.count(path) != 0; }
  bool exists(const std::string& path) override { return current_.count(path) || dirs_.count(path); }

  void writeFile(const std::string& path, std::string_view bytes, bool flush) override {
    if (dirs_.count(path)) throw StorageError("cannot write " + path);
    step("cannot write " + path, [&] {
      // A killed process leaves what it wrote so far.
      auto node = nodeFor(path);
      node->data = std::string(bytes.substr(0, bytes.size() / 2));
    });
    auto node = nodeFor(path);
    node->data = std::string(bytes);
    after();
    if (flush) {
      step("cannot flush " + path, [] {}, [&] { removeName(path); });
      node->durable = node->data;
      after();
    }
  }

  void flushFile(const std::string& path) override {
    auto it = current_.find(path);
    if (it == current_.end()) throw StorageError("cannot flush " + path);
    step("cannot flush " + path);
    it->second->durable = it->second->data;
    after();
  }

  void overwriteFile(const std::string& path, std::string_view bytes, bool flush) override {
    if (dirs_.count(path)) throw StorageError("cannot write " + path);
    auto node = nodeFor(path);
    // A stopped or failed write leaves the file torn.
    auto tear = [&] { node->data = torn(node->data, std::string(bytes)); };
    step("cannot write " + path, tear, tear);
    node->data = std::string(bytes);
    node->inPlace = true;
    after();
    if (flush) {
      step("cannot flush " + path);
      node->durable = node->data;
      after();
    }
  }

  void rename(const std::string& from, const std::string& to) override {
    auto it = current_.find(from);
    if (it == current_.end() || dirs_.count(to)) throw StorageError("cannot replace " + to);
    step("cannot replace " + to);
    auto node = it->second;
    current_.erase(it);
    current_[to] = node;
    // One change of the folder: a power cut leaves the old names or the new ones, never the
    // file under neither name (the journal of the file system keeps a rename whole).
    pending_.push_back({to, node, from});
    after();
  }

  void removeFile(const std::string& path) override {
    if (!current_.count(path)) return;
    step("cannot remove " + path);
    removeName(path);
    after();
  }

  void syncDirectory(const std::string& dir) override {
    step("cannot flush folder " + dir);
    std::vector<Change> left;
    for (const auto& c : pending_) {
      if (parentOf(c.path) != dir) {
        left.push_back(c);
        continue;
      }
      apply(durable_, c);
    }
    pending_ = std::move(left);
    after();
  }

  Read readFile(const std::string& path, size_t maxBytes, size_t padding, std::vector<char>& buffer,
                size_t& size) override {
    auto it = current_.find(path);
    if (it == current_.end()) return dirs_.count(path) ? Read::unreadable : Read::absent;
    const std::string& data = it->second->data;
    if (data.size() > maxBytes) return Read::tooLarge;
    size = data.size();
    if (buffer.size() < size + padding) buffer.resize(size + padding);
    std::copy(data.begin(), data.end(), buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size),
              buffer.begin() + static_cast<std::ptrdiff_t>(size + padding), '\0');
    return Read::ok;
  }

  std::vector<std::string> listDirectory(const std::string& dir) override {
    std::vector<std::string> names;
    for (const auto& [path, _] : current_)
      if (parentOf(path) == dir) names.push_back(path.substr(dir.size() + 1));
    return names;
  }

  std::unique_ptr<Output> createNewFile(const std::string& path, const std::string&) override {
    if (exists(path)) return nullptr;
    step("cannot write " + path);
    nodeFor(path);
    after();
    return std::make_unique<MemoryOutput>(*this, path);
  }

  std::unique_ptr<Input> openForReading(const std::string& path) override {
    auto it = current_.find(path);
    if (it == current_.end()) throw StorageError("cannot read " + path);
    return std::make_unique<MemoryInput>(it->second);
  }

 private:
  struct Node {
    std::string data;     // what the process sees
    std::string durable;  // what the disk holds
    bool inPlace = false;  // written over in place: a power cut may leave any of old, torn, new
  };
  // A file written in parts: each part is a step; the flush at the end makes them durable.
  class MemoryOutput final : public Output {
   public:
    MemoryOutput(MemoryFileOps& files, std::string path) : files_(files), path_(std::move(path)) {}
    void write(std::string_view bytes) override {
      auto node = files_.current_.at(path_);
      files_.step("cannot write " + path_);
      node->data += bytes;
      files_.after();
    }
    void startFlush() override {}
    void flushAndClose() override {
      auto node = files_.current_.at(path_);
      files_.step("cannot flush " + path_);
      node->durable = node->data;
      files_.after();
    }

   private:
    MemoryFileOps& files_;
    std::string path_;
  };
  // Reads the file's bytes as they were opened (a file replaced meanwhile is another node).
  struct MemoryInput final : public Input {
    explicit MemoryInput(std::shared_ptr<Node> file) : node(std::move(file)) {}
    size_t read(char* data, size_t length) override;
    std::shared_ptr<Node> node;
    size_t at = 0;
  };

  struct Change {
    std::string path;
    std::shared_ptr<Node> node;  // null: removed
    std::string renamedFrom;     // a rename: this name goes in the same change
  };
  static void apply(std::map<std::string, std::shared_ptr<Node>>& names, const Change& c) {
    if (!c.renamedFrom.empty()) names.erase(c.renamedFrom);
    if (c.node) names[c.path] = c.node;
    else names.erase(c.path);
  }

  static std::string parentOf(const std::string& path) {
    auto cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
  }
  void addParents(const std::string& path) {
    for (std::string p = parentOf(path); !p.empty(); p = parentOf(p)) dirs_.insert(p);
  }
  std::shared_ptr<Node> nodeFor(const std::string& path) {
    auto it = current_.find(path);
    if (it != current_.end()) return it->second;
    auto node = std::make_shared<Node>();
    current_[path] = node;
    pending_.push_back({path, node});
    return node;
  }
  void removeName(const std::string& path) {
    current_.erase(path);
    pending_.push_back({path, nullptr});
  }

  // Counts a step and applies the fault chosen for it.
  void step(const std::string& failure, const std::function<void()>& beforeStop = [] {},
            const std::function<void()>& beforeFail = [] {}) {
    ++steps_;
    stepNames_.push_back(failure);
    if (failWhen && failWhen(failure)) {
      beforeFail();
      throw StorageError(failure + ": injected fault");
    }
    if (steps_ != faultStep_) return;
    if (fault_ == Fault::fail) {
      beforeFail();
      throw StorageError(failure + ": injected fault");
    }
    if (fault_ == Fault::stop) {
      beforeStop();
      throw CrashStop{};
    }
  }
  void after() {
    if (onStep) onStep(crashImages());
  }

  std::map<std::string, std::shared_ptr<Node>> current_, durable_;
  std::set<std::string> dirs_;
  std::vector<Change> pending_;
  std::vector<std::string> stepNames_;
  int steps_ = 0;
  int faultStep_ = 0;
  Fault fault_ = Fault::none;
};

inline size_t MemoryFileOps::MemoryInput::read(char* data, size_t length) {
  const size_t n = std::min(length, node->data.size() - std::min(at, node->data.size()));
  std::copy_n(node->data.data() + at, n, data);
  at += n;
  return n;
}

}  // namespace varnel::testing
