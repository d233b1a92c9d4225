// qenchem: reading a structure file on a thread of its own, ahead of the thread that works on the records.
//
// Parsing a record and analysing it take about as long as each other, so on a machine with two cores they
// overlap: a reader thread fills batches of records while the caller works through the batch before. The
// work per record (`prepare`) is shared out as the load asks: when the caller falls behind (two full
// batches wait for it), the reader prepares the batch it has just read itself before handing it over, and
// whatever the reader did not prepare the caller prepares as it takes the record. So neither core idles
// while the other has work, whichever of parsing and analysing is the slower for a file.
//
// An SD file whose records the reader cuts by their "$$$$" lines (StructReaderOptions::cut_records) is split
// further: the reader thread only cuts the records' texts, which takes little, and the reading of each record
// becomes part of its preparation, shared out as above. So both cores read, whatever the analysis costs.
//
// Records come out in file order; memory stays at a few batches whatever the size of the file. An exception
// of the reader (an unreadable file, say) reaches the caller after the records read before it.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "apps/qenchem/structure_input.h"

namespace qenchem {

template <typename Result>
class ReadAhead {
 public:
  //! One record as the reader gives it, and what prepare made of it.
  struct Slot {
    qen::TCTab tab{nullptr};
    qen::StructRecord rec;
    Result result{};
    bool prepared = false;
    qen::StructCut cut;        //!< the record's text, when the reader only cut it
    bool cut_pending = false;  //!< tab and rec are still to be read from cut
  };
  //! Works on one record; called on either thread, never on two records of one slot at once.
  using Prepare = std::function<void(Slot&)>;

  //! Starts reading from input at once; input must outlive this object and is not to be used meanwhile.
  ReadAhead(qen::StructureReader& input, Prepare prepare) : input_(input), prepare_(std::move(prepare)), batches_(kBatches) {
    for (Batch& b : batches_) {
      for (int i = 0; i < kBatchSize; ++i) b.slots.push_back(std::make_unique<Slot>());
      free_.push_back(&b);
    }
    reader_ = std::thread([this] { read_all(); });
  }

  //! Stops the reader (at the end of its current batch) and waits for it.
  ~ReadAhead() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  //! The next record, prepared, valid until the next call; nullptr when no record is left. Rethrows the
  //! reader's exception in its place.
  Slot* next() {
    for (;;) {
      if (current_ != nullptr) {
        if (position_ < current_->count) {
          Slot& s = *current_->slots[static_cast<std::size_t>(position_++)];
          if (!s.prepared) ready(s);
          return &s;
        }
        Batch* done = current_;
        current_ = nullptr;
        std::exception_ptr error = std::exchange(done->error, nullptr);
        finished_ = done->last;
        give(free_, done);
        if (error) std::rethrow_exception(error);
      }
      if (finished_) return nullptr;
      current_ = take(full_);
      position_ = 0;
      if (current_ == nullptr) return nullptr;
    }
  }

 private:
  static constexpr int kBatchSize = 64;
  static constexpr int kBatches = 6;

  struct Batch {
    std::vector<std::unique_ptr<Slot>> slots;
    int count = 0;
    bool last = false;
    std::exception_ptr error;
  };

  Batch* take(std::deque<Batch*>& queue) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || !queue.empty(); });
    if (queue.empty()) return nullptr;  // stopped
    Batch* b = queue.front();
    queue.pop_front();
    return b;
  }

  void give(std::deque<Batch*>& queue, Batch* batch) {
    {
      const std::lock_guard lock(mutex_);
      queue.push_back(batch);
    }
    changed_.notify_all();
  }

  // Reads the record when only its text was cut, and prepares it.
  void ready(Slot& s) {
    if (s.cut_pending) {
      qen::StructureReader::ReadCut(s.cut, s.tab, s.rec);
      s.cut_pending = false;
    }
    prepare_(s);
    s.prepared = true;
  }

  bool caller_behind() {
    const std::lock_guard lock(mutex_);
    return full_.size() >= 2;
  }

  void read_all() {
    for (;;) {
      Batch* b = take(free_);
      if (b == nullptr) return;  // the caller has gone
      b->count = 0;
      b->last = false;
      b->error = nullptr;
      try {
        while (b->count < kBatchSize) {
          Slot& s = *b->slots[static_cast<std::size_t>(b->count)];
          s.prepared = false;
          s.cut_pending = cuts_;
          if (cuts_ ? !input_.next_cut(s.cut) : !input_.next(s.tab, s.rec)) {
            b->last = true;
            break;
          }
          ++b->count;
        }
        if (caller_behind())
          for (int i = 0; i < b->count; ++i) ready(*b->slots[static_cast<std::size_t>(i)]);
      } catch (...) {
        b->error = std::current_exception();
        b->last = true;
      }
      const bool last = b->last;
      give(full_, b);
      if (last) return;
    }
  }

  qen::StructureReader& input_;
  const bool cuts_ = input_.cuts_records();
  Prepare prepare_;
  std::vector<Batch> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch*> free_, full_;
  bool stop_ = false;
  Batch* current_ = nullptr;  // the batch the caller is working through
  int position_ = 0;
  bool finished_ = false;
  std::thread reader_;
};

}  // namespace qenchem
