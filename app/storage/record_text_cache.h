// The JSON texts of a document's records as they were last written, so that a save encodes again
// only the records that changed. A busy month of stock moves or a large catalogue is several
// megabytes of text, rewritten whole after every sale although a sale adds a few moves and changes
// a few products; encoding it took longer than writing it to the disk.
//
// Each record is checked against a copy of the record as it was encoded, field by field, so a
// record changed in any way (through an action, a load, a restore or a holder of its pointer) is
// encoded anew; the cache trusts no notice of changes. The text written is exactly what encoding
// every record would give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

template <class T> class RecordTextCache {
 public:
  // The JSON array of the records that `each` hands to its callback, in that order; it stays
  // valid until the next call. A record equal to the one at the same place in the last array
  // keeps its text. The text is edited in place: the records before the first one whose text
  // changes length are not copied at all (after a sale, the moves of the month up to the new ones,
  // the catalogue up to a product whose stock gained a digit), and the unchanged records after it
  // are moved in runs as long as they last.
  //
  // `expected` is about how many records there will be: room is made for them at once, so that
  // the first array of a run does not grow step by step through megabytes.
  template <class Each> const std::string& array(Each&& each, size_t expected = 0) {
    if (text_.empty()) {
      copies_.reserve(expected);
      spans_.reserve(expected);
      text_.reserve(expected * kBytesPerRecord + 2);
      text_ = "[]";
    }
    size_t k = 0;
    bool cut = false;     // text_ is cut at the first record that differs; the rest is rebuilt
    size_t tailFrom = 0;  // where the old text moved to spare_ started in text_
    size_t runBegin = 0, runEnd = 0;  // unchanged old records waiting to be appended (old offsets)
    size_t runFirst = 0;              // the index of the first of them
    auto flushRun = [&] {
      if (runEnd == runBegin) return;
      const size_t at = text_.size();
      text_.append(spare_, runBegin - tailFrom, runEnd - runBegin);
      for (size_t i = runFirst; i < k; ++i) spans_[i].begin = spans_[i].begin - runBegin + at;
      runBegin = runEnd = 0;
    };
    auto cutAt = [&](size_t index) {
      // The old text from the start of record `index` (or of the closing bracket) moves aside.
      tailFrom = index < spans_.size() ? spans_[index].begin : text_.size() - 1;
      spare_.assign(text_, tailFrom, std::string::npos);
      text_.resize(tailFrom);
      if (text_.back() == ',') text_.pop_back();
      cut = true;
    };

    auto step = [&](const T& record) {
      const bool same = k < copies_.size() && copies_[k] == record;
      if (!cut) {
        if (same) {
          ++k;
          return;
        }
        if (k < copies_.size()) {
          // A changed record whose text keeps its length (a stock of 6.0 become 5.0) is written
          // over its old text, and nothing moves.
          scratch_.clear();
          record.appendJson(scratch_);
          if (scratch_.size() == spans_[k].length) {
            text_.replace(spans_[k].begin, scratch_.size(), scratch_);
            copies_[k] = record;
            ++k;
            return;
          }
        }
        cutAt(k);
      }
      if (same) {
        const Span& old = spans_[k];
        if (runEnd != runBegin && old.begin == runEnd + 1) {
          runEnd = old.begin + old.length;
        } else {
          flushRun();
          if (k) text_.push_back(',');
          runBegin = old.begin;
          runEnd = old.begin + old.length;
          runFirst = k;
        }
        ++k;
        return;
      }
      flushRun();
      if (k) text_.push_back(',');
      const size_t begin = text_.size();
      record.appendJson(text_);
      const Span span{begin, text_.size() - begin};
      if (k < copies_.size()) {
        copies_[k] = record;
        spans_[k] = span;
      } else {
        copies_.push_back(record);
        spans_.push_back(span);
      }
      ++k;
    };
    try {
      each([&](const T& record) { step(record); });
    } catch (...) {
      // Half rebuilt: start afresh next time.
      clear();
      throw;
    }
    if (!cut) {
      if (k == copies_.size()) return text_;
      cutAt(k);
    }
    flushRun();
    text_.push_back(']');
    copies_.erase(copies_.begin() + static_cast<std::ptrdiff_t>(k), copies_.end());
    spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(k), spans_.end());
    return text_;
  }

  void clear() { *this = RecordTextCache(); }

  // Starts afresh when the records are to go to another document than last time (a new day's
  // sales, a new month's moves): the texts of the last one would match none of them.
  void useFor(const std::string& document) {
    if (document == document_) return;
    clear();
    document_ = document;
  }

 private:
  static constexpr size_t kBytesPerRecord = 256;  // room for one record's text, generously

  struct Span {
    size_t begin;
    size_t length;
  };
  std::vector<T> copies_;    // the records as last encoded, in array order
  std::vector<Span> spans_;  // where each one's text is in text_
  std::string text_;         // the last array's text
  std::string spare_;        // the old text after the first record that differed, while rebuilding
  std::string scratch_;      // one changed record's text
  std::string document_;     // the document the texts were written to, when one was named
};

}  // namespace varnel
