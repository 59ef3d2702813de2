#include "platform/linux/CanberraSound.h"

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/linux/SoundSearch.h"

namespace pivrel::platform::gnu_linux {

// The ids of the sounds started and not yet finished. libcanberra tells of a
// finished sound on its backend thread, hence the lock.
struct CanberraSound::InFlight {
  std::mutex mutex;
  std::condition_variable finished;
  std::set<std::uint32_t> ids;

  void Add(std::uint32_t id) {
    std::lock_guard lock(mutex);
    ids.insert(id);
  }
  void Remove(std::uint32_t id) {
    {
      std::lock_guard lock(mutex);
      ids.erase(id);
    }
    finished.notify_all();
  }
  void WaitUntilEmpty(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    finished.wait_for(lock, limit, [this] { return ids.empty(); });
  }

  static void OnFinished(ca_context*, std::uint32_t id, int, void* userdata) {
    static_cast<InFlight*>(userdata)->Remove(id);
  }
};

namespace {

struct ProplistDeleter {
  void operator()(ca_proplist* list) const { ca_proplist_destroy(list); }
};
using Proplist = std::unique_ptr<ca_proplist, ProplistDeleter>;

// Errors that belong to the one file rather than to the sound output.
bool IsFileError(int error) {
  switch (error) {
    case CA_ERROR_NOTFOUND:
    case CA_ERROR_CORRUPT:
    case CA_ERROR_NOTSUPPORTED:
    case CA_ERROR_TOOBIG:
    case CA_ERROR_IO:
    case CA_ERROR_ACCESS:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CanberraSound::ContextDeleter::operator()(ca_context* context) const {
  ca_context_destroy(context);
}

CanberraSound::CanberraSound(CanberraSoundOptions options)
    : options_(std::move(options)), in_flight_(std::make_unique<InFlight>()) {
  ca_context* raw = nullptr;
  create_error_ = ca_context_create(&raw);
  if (create_error_ != CA_SUCCESS) return;
  context_.reset(raw);
  ca_context_change_props(raw, CA_PROP_APPLICATION_NAME, "Pivrel", CA_PROP_APPLICATION_ID,
                          "pivrel", nullptr);
  if (!options_.driver.empty()) ca_context_set_driver(raw, options_.driver.c_str());
  // Connecting now keeps the first press quick. A failure is not reported
  // here: sounds may be off, and libcanberra connects again on each play,
  // so a sound server started after us is still found.
  ca_context_open(raw);
}

CanberraSound::~CanberraSound() {
  if (context_) in_flight_->WaitUntilEmpty(std::chrono::milliseconds(kDrainLimitMs));
  context_.reset();
}

void CanberraSound::Play(core::RadioSound sound) { PlayFile(core::SoundFileName(sound)); }

void CanberraSound::PlayFile(std::string_view file_name) noexcept {
  try {
    const std::string file(file_name);
    if (!IsBareFileName(file_name)) {
      Report("name:" + file, SoundNameRefused{file});
      return;
    }
    const auto path = FindSoundFile(file_name, options_.search_directories);
    if (!path) {
      Report("missing:" + file, SoundNotFound{file, options_.search_directories});
      return;
    }
    if (!context_) {
      Report("output", SoundOutputMissing{ca_strerror(create_error_)});
      return;
    }

    ca_proplist* raw = nullptr;
    if (ca_proplist_create(&raw) != CA_SUCCESS) return;  // out of memory: nothing to tell with
    Proplist props(raw);
    ca_proplist_sets(raw, CA_PROP_MEDIA_FILENAME, path->c_str());
    ca_proplist_sets(raw, CA_PROP_MEDIA_ROLE, "event");

    const std::uint32_t id = next_id_++;
    in_flight_->Add(id);
    const int error = ca_context_play_full(context_.get(), id, raw, &InFlight::OnFinished, in_flight_.get());
    if (error == CA_SUCCESS) return;
    // A play that failed calls back never or already; either way it is over.
    in_flight_->Remove(id);
    if (IsFileError(error)) {
      Report("file:" + file, SoundNotPlayable{file, *path, ca_strerror(error)});
    } else {
      Report("output", SoundOutputMissing{ca_strerror(error)});
    }
  } catch (...) {
    // Only an allocation can throw here; a sound is not worth more than that.
  }
}

void CanberraSound::Report(std::string key, PlatformProblem problem) {
  if (!reported_.insert(std::move(key)).second) return;
  if (options_.on_problem) options_.on_problem(problem);
}

}  // namespace pivrel::platform::gnu_linux
