// Pages drawn ahead on worker threads: each worker draws the pages it is given, in turn, from its
// own document (MuPDF reads a document on one thread at a time: the document's calls take turns
// with its other users), into recordings that the printing thread takes in page order and plays
// into its print path.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "tools/velpdf/PageRecording.h"
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PdfDocument.h"

namespace vel::pdfin {

// A page drawn ahead: its calls and what drawing it met.
struct DrawnPage {
  PageRecording recording;
  PageReport report;
  std::size_t worker = 0;  // the worker that drew it, which lets it go (PagesAhead::GiveBack)
};

class PagesAhead {
 public:
  // Bytes that drawn pages not yet taken may hold before the workers wait (a scanned page's
  // picture is tens of megabytes: drawing many such pages ahead would only cost memory).
  static constexpr std::size_t kHeldBytes = std::size_t{64} << 20;

  // One worker thread a document, each opened on the job's document and sharing its faces
  // (PdfDocument::ShareFaces, drawing glyphs ahead); a document's other users take turns with
  // its worker. `judge`
  // answers the recordings' text runs (see PageRecording). While the pages drawn and not taken
  // hold more than `held_bytes`, a worker starts no page but those on the way to the page the
  // printing thread waits for.
  PagesAhead(std::vector<std::shared_ptr<PdfDocument>> documents, PageRecording::Judge judge,
             std::size_t held_bytes = kHeldBytes);
  // Lets the workers finish the page each is drawing and joins them; pages asked for and not taken
  // are dropped.
  ~PagesAhead();
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  int Workers() const { return static_cast<int>(workers_.size()); }

  // Asks for page `index` of the documents drawn with `to_device`, as the job's page `slot`; the
  // workers take slots in turn.
  void Ask(std::size_t slot, int index, const Matrix& to_device);
  // Waits for the page asked for as `slot` and hands it over; nullopt, at once, for a slot that
  // was not asked for or was taken already (no worker would ever draw it: waiting would not end).
  [[nodiscard]] std::optional<DrawnPage> Take(std::size_t slot);
  // Hands a page taken back once it has been played: the worker that drew it lets it go before
  // it draws another. A recording's many small blocks came from that thread's heap; let go on
  // the printing thread, they would take that heap's lock, which its worker holds as it draws,
  // for each block, and they would mix with the printing thread's own blocks, so that the lock
  // is taken again and again long after.
  void GiveBack(DrawnPage page);

 private:
  struct Job {
    std::size_t slot;
    int index;
    Matrix to_device;
  };
  struct Worker {
    std::shared_ptr<PdfDocument> document;
    std::deque<Job> jobs;
    std::vector<DrawnPage> spent;  // given back, to be let go on the worker's thread
    std::thread thread;
  };
  void Work(Worker* worker, std::size_t number);
  // The worker may start its next page (under mutex_).
  bool MayStart(const Worker& worker) const;

  PageRecording::Judge judge_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::size_t next_worker_ = 0;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::condition_variable drawn_;
  // By slot, from the time it is asked for (so the entry is made on the printing thread, which
  // lets it go); filled once the page is drawn.
  std::map<std::size_t, std::optional<DrawnPage>> done_;
  std::size_t held_bytes_;
  std::size_t held_ = 0;                    // bytes of the pages in done_
  std::optional<std::size_t> waiting_for_;  // the slot Take waits for
  bool stopping_ = false;
};

}  // namespace vel::pdfin
