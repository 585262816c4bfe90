// The output channel's job state and its own PJL framing.
#include "framework/output/GOutputPort.h"

#include "framework/core/StringWidth.h"
#include "framework/output/PJLText.h"

GOutputPort::GOutputPort(const RWWString& name) : name_(name) {}

GOutputPort::~GOutputPort() = default;

std::uint16_t GOutputPort::JobStart(const RWWString& job_name, std::int32_t framing) {
  // Only an idle channel may start a job; a closed channel is refused too, so once closed it stays
  // closed.
  if (state_ != State::kIdle) {
    return kOutputWrongState;
  }
  RWCString narrow;
  (void)NarrowString(job_name, narrow);
  // A name holding a double quote or a control byte other than TAB is stored empty, so the framing
  // line cannot be cut short by the name.
  job_name_ = PJLQuotedValue(narrow);
  framing_ = framing;
  state_ = State::kJobOpen;
  // A failure remembered from the previous job is forgotten here, so HasFailed covers this job
  // only.
  failed_ = false;
  // With framing 0 no bytes are written, but the job is already open, so a later JobEnd succeeds.
  if (framing_ == 0) {
    return kOutputOk;
  }
  RWCString text(kPJLUniversalExit);
  text.Append(kPJLPrefix)
      .Append(kPJLJobName)
      .Append(job_name_)
      .Append(kPJLQuote)
      .Append(kPJLLineEnd);
  std::uint32_t written = 0;
  (void)WriteString(text, &written);
  // Only the byte count decides; WriteString's own status is dropped. A short write answers 1, yet
  // the job stays open.
  return written != text.Length() ? kOutputWrongState : kOutputOk;
}

bool GOutputPort::IsClosed() {
  return state_ != State::kJobOpen;
}

std::uint16_t GOutputPort::WriteString(const RWCString& text, std::uint32_t* written) {
  *written = 0;
  return Write(text.Data(), static_cast<std::uint32_t>(text.Length()), written);
}

std::uint16_t GOutputPort::Write(const void* bytes, std::uint32_t count, std::uint32_t* written) {
  const std::uint16_t status = WriteRaw(bytes, count, written);
  // Every non-zero device status marks the channel as failed until the next JobStart or
  // ClearFailure.
  if (status != kOutputOk) {
    failed_ = true;
  }
  return status;
}

std::uint16_t GOutputPort::JobEnd() {
  if (state_ != State::kJobOpen) {
    return kOutputWrongState;
  }
  std::uint16_t status = kOutputOk;
  if (framing_ != 0) {
    RWCString text(kPJLUniversalExit);
    text.Append(kPJLPrefix)
        .Append(kPJLEndOfJobName)
        .Append(job_name_)
        .Append(kPJLQuote)
        .Append(kPJLLineEnd)
        .Append(kPJLUniversalExit);
    std::uint32_t written = 0;
    (void)WriteString(text, &written);
    status = written != text.Length() ? kOutputWrongState : kOutputOk;
  }
  // The channel becomes idle even after a short framing end, so a new JobStart can follow.
  state_ = State::kIdle;
  return status;
}

std::uint16_t GOutputPort::Close() {
  // Ending the job first keeps the framing end of an open job; its status is dropped because Close
  // always answers 0.
  if (state_ == State::kJobOpen) {
    (void)JobEnd();
  }
  state_ = State::kClosed;
  return kOutputOk;
}
