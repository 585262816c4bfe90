// PagesAhead: worker threads that draw pages into recordings.
#include "tools/velpdf/PagesAhead.h"

#include <algorithm>
#include <utility>

namespace vel::pdfin {

PagesAhead::PagesAhead(std::vector<std::unique_ptr<PdfDocument>> documents,
                       PageRecording::Judge judge, std::size_t held_bytes)
    : judge_(std::move(judge)), held_bytes_(held_bytes) {
  for (auto& document : documents) {
    auto worker = std::make_unique<Worker>();
    worker->document = std::move(document);
    workers_.push_back(std::move(worker));
  }
  for (auto& worker : workers_) {
    worker->thread = std::thread(&PagesAhead::Work, this, worker.get());
  }
}

PagesAhead::~PagesAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& worker : workers_) worker->jobs.clear();
  }
  asked_.notify_all();
  for (auto& worker : workers_) worker->thread.join();
}

void PagesAhead::Ask(std::size_t slot, int index, const Matrix& to_device) {
  {
    std::lock_guard lock(mutex_);
    workers_[next_worker_]->jobs.push_back(Job{slot, index, to_device});
    next_worker_ = (next_worker_ + 1) % workers_.size();
  }
  asked_.notify_all();
}

DrawnPage PagesAhead::Take(std::size_t slot) {
  std::unique_lock lock(mutex_);
  if (done_.count(slot) == 0) {
    // The page's worker may be waiting for the memory that pages drawn after it hold: it goes on.
    waiting_for_ = slot;
    asked_.notify_all();
    drawn_.wait(lock, [&] { return done_.count(slot) != 0; });
    waiting_for_.reset();
  }
  auto node = done_.extract(slot);
  held_ -= node.mapped().recording.Bytes();
  lock.unlock();
  asked_.notify_all();
  return std::move(node.mapped());
}

bool PagesAhead::MayStart(const Worker& worker) const {
  if (worker.jobs.empty()) return false;
  if (held_ <= held_bytes_) return true;
  // Over the budget, only on the way to the page the printing thread waits for (a worker's pages
  // come in slot order).
  return waiting_for_ && worker.jobs.front().slot <= *waiting_for_ &&
         std::any_of(worker.jobs.begin(), worker.jobs.end(),
                     [&](const Job& job) { return job.slot == *waiting_for_; });
}

void PagesAhead::Work(Worker* worker) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      asked_.wait(lock, [&] { return stopping_ || MayStart(*worker); });
      if (stopping_) return;
      job = worker->jobs.front();
      worker->jobs.pop_front();
    }
    DrawnPage page{PageRecording(judge_), {}};
    try {
      page.report = worker->document->DrawPage(job.index, job.to_device, page.recording);
    } catch (...) {
      page.recording = PageRecording(judge_);
      page.report = PageReport{};
      page.report.problem = "out of memory";
    }
    {
      std::lock_guard lock(mutex_);
      held_ += page.recording.Bytes();
      done_.emplace(job.slot, std::move(page));
    }
    drawn_.notify_all();
  }
}

}  // namespace vel::pdfin
