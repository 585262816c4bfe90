// PagesAhead: worker threads that draw pages into recordings.
#include "tools/velpdf/PagesAhead.h"

#include <algorithm>
#include <utility>

namespace vel::pdfin {

PagesAhead::PagesAhead(std::vector<std::shared_ptr<PdfDocument>> documents,
                       PageRecording::Judge judge, std::size_t held_bytes)
    : judge_(std::move(judge)), held_bytes_(held_bytes) {
  for (auto& document : documents) {
    auto worker = std::make_unique<Worker>();
    worker->document = std::move(document);
    workers_.push_back(std::move(worker));
  }
  for (std::size_t k = 0; k < workers_.size(); ++k) {
    workers_[k]->thread = std::thread(&PagesAhead::Work, this, workers_[k].get(), k);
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
    done_.try_emplace(slot);
    next_worker_ = (next_worker_ + 1) % workers_.size();
  }
  asked_.notify_all();
}

std::optional<DrawnPage> PagesAhead::Take(std::size_t slot) {
  std::unique_lock lock(mutex_);
  const auto entry = done_.find(slot);
  if (entry == done_.end()) return std::nullopt;
  if (!entry->second) {
    // The page's worker may be waiting for the memory that pages drawn after it hold: it goes on.
    waiting_for_ = slot;
    asked_.notify_all();
    drawn_.wait(lock, [&] { return entry->second.has_value(); });
    waiting_for_.reset();
  }
  auto node = done_.extract(entry);
  held_ -= node.mapped()->recording.Bytes();
  lock.unlock();
  asked_.notify_all();
  return std::move(node.mapped());
}

void PagesAhead::GiveBack(DrawnPage page) {
  // No wake-up: the worker lets its pages go when it next wakes, which every Ask and Take brings.
  std::lock_guard lock(mutex_);
  workers_.at(page.worker)->spent.push_back(std::move(page));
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

void PagesAhead::Work(Worker* worker, std::size_t number) {
  std::vector<DrawnPage> spent;  // pages given back, let go here out of the lock
  for (;;) {
    std::optional<Job> job;
    {
      std::unique_lock lock(mutex_);
      asked_.wait(lock,
                  [&] { return stopping_ || !worker->spent.empty() || MayStart(*worker); });
      if (stopping_) return;
      // Moved, not swapped: the list's own storage stays with the thread that made it.
      for (DrawnPage& page : worker->spent) spent.push_back(std::move(page));
      worker->spent.clear();
      if (MayStart(*worker)) {
        job = worker->jobs.front();
        worker->jobs.pop_front();
      }
    }
    spent.clear();
    if (!job) continue;
    DrawnPage page{PageRecording(judge_), {}, number};
    try {
      page.report = worker->document->DrawPage(job->index, job->to_device, page.recording);
    } catch (...) {
      page.recording = PageRecording(judge_);
      page.report = PageReport{};
      page.report.problem = "out of memory";
    }
    {
      std::lock_guard lock(mutex_);
      held_ += page.recording.Bytes();
      done_.at(job->slot).emplace(std::move(page));
    }
    drawn_.notify_all();
  }
}

}  // namespace vel::pdfin
