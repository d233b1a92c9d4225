// qenchem: reading a structure file on a thread of its own, ahead of the thread that looks at the records.
//
// Parsing a record and analysing it take about as long as each other, so on a machine with two cores they
// overlap: a reader thread fills batches of records while the caller works through the batch before. Records
// come out in file order; memory stays at a few batches whatever the size of the file. An exception of the
// reader (an unreadable file, say) reaches the caller after the records read before it.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/qenchem/structure_input.h"

namespace qenchem {

class ReadAhead {
 public:
  //! One record as StructureInput::next gives it.
  struct Slot {
    qen::TCTab tab{nullptr};
    qen::TProps props;
    StructureInput::Record rec;
  };

  //! Starts reading from input at once; input must outlive this object and is not to be used meanwhile.
  explicit ReadAhead(StructureInput& input);
  //! Stops the reader (at the end of its current record) and waits for it.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  //! The next record, valid until the next call; nullptr when no record is left. Rethrows the reader's
  //! exception in its place.
  Slot* next();

 private:
  static constexpr int kBatchSize = 64;
  static constexpr int kBatches = 4;

  struct Batch {
    std::vector<std::unique_ptr<Slot>> slots;
    int count = 0;
    bool last = false;
    std::exception_ptr error;
  };

  void read_all();
  Batch* take(std::deque<Batch*>& queue);
  void give(std::deque<Batch*>& queue, Batch* batch);

  StructureInput& input_;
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
