#include "apps/qenchem/read_ahead.h"

namespace qenchem {

ReadAhead::ReadAhead(StructureInput& input) : input_(input), batches_(kBatches) {
  for (Batch& b : batches_) {
    for (int i = 0; i < kBatchSize; ++i) b.slots.push_back(std::make_unique<Slot>());
    free_.push_back(&b);
  }
  reader_ = std::thread([this] { read_all(); });
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

ReadAhead::Batch* ReadAhead::take(std::deque<Batch*>& queue) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stop_ || !queue.empty(); });
  if (queue.empty()) return nullptr;  // stopped
  Batch* b = queue.front();
  queue.pop_front();
  return b;
}

void ReadAhead::give(std::deque<Batch*>& queue, Batch* batch) {
  {
    const std::lock_guard lock(mutex_);
    queue.push_back(batch);
  }
  changed_.notify_all();
}

void ReadAhead::read_all() {
  for (;;) {
    Batch* b = take(free_);
    if (b == nullptr) return;  // the caller has gone
    b->count = 0;
    b->last = false;
    b->error = nullptr;
    try {
      while (b->count < kBatchSize) {
        Slot& s = *b->slots[static_cast<std::size_t>(b->count)];
        if (!input_.next(s.tab, s.props, s.rec)) {
          b->last = true;
          break;
        }
        ++b->count;
      }
    } catch (...) {
      b->error = std::current_exception();
      b->last = true;
    }
    const bool last = b->last;
    give(full_, b);
    if (last) return;
  }
}

ReadAhead::Slot* ReadAhead::next() {
  for (;;) {
    if (current_ != nullptr) {
      if (position_ < current_->count) return current_->slots[static_cast<std::size_t>(position_++)].get();
      Batch* done = current_;
      current_ = nullptr;
      if (done->error) {
        const std::exception_ptr error = done->error;
        done->error = nullptr;
        finished_ = true;
        give(free_, done);
        std::rethrow_exception(error);
      }
      finished_ = done->last;
      give(free_, done);
    }
    if (finished_) return nullptr;
    current_ = take(full_);
    position_ = 0;
    if (current_ == nullptr) return nullptr;
  }
}

}  // namespace qenchem
