#include "platform/linux/PulseMicrophone.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/linux/GateStateFile.h"

namespace pivrel::platform::gnu_linux {

namespace {

// Holds the loop's lock for a scope: libpulse's objects belong to its thread.
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

void Forget(pa_operation* operation) {
  if (operation != nullptr) pa_operation_unref(operation);
}

// The owners of libpulse's objects. A context is let go under the loop's
// lock; the loop is stopped (its thread joined) and freed without it.
struct ContextRelease {
  void operator()(pa_context* context) const {
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);  // nothing for one that already ended
    pa_context_unref(context);
  }
};
using ContextHandle = std::unique_ptr<pa_context, ContextRelease>;

struct LoopRelease {
  void operator()(pa_threaded_mainloop* loop) const {
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
  }
};
using LoopHandle = std::unique_ptr<pa_threaded_mainloop, LoopRelease>;

// The state file's writes and removals, in order, on a thread of their own:
// a synced write can take a while, and libpulse's thread holds the lock the
// user-interface thread takes for every command. The destructor finishes
// what was given, then joins.
class FileWork {
 public:
  FileWork() : thread_([this] { Run(); }) {}
  ~FileWork() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  FileWork(const FileWork&) = delete;
  FileWork& operator=(const FileWork&) = delete;

  void Add(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // ending, and nothing left
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool ending_ = false;
  std::thread thread_;  // last: starts once the rest exists
};

}  // namespace

// Everything below runs on libpulse's thread or under its lock.
struct PulseMicrophone::Server {
  explicit Server(PulseMicrophoneOptions given) : options(std::move(given)) {}

  PulseMicrophoneOptions options;
  QObject news;  // lives on the user-interface thread; queued calls die with it
  LoopHandle loop;  // destroyed last: its thread is gone before anything it uses
  pa_mainloop_api* api = nullptr;
  ContextHandle context;
  // Contexts that failed, let go outside their own callbacks.
  std::vector<ContextHandle> dead;
  bool ready = false;

  bool want_armed = false;
  bool want_open = false;
  std::optional<RememberedSource> gated;       // the source we muted, as it was before
  bool gated_kept = false;                     // `gated` is in the state file (or needs none)
  std::optional<RememberedSource> to_restore;  // a source still to be given back
  std::string asked_for;                       // the source whose state is being read

  // Mute states to send, oldest first; the first is in flight while
  // `sending`. One at a time: the server compares a request with the state
  // it knows, which lags behind a request still being carried out, so a
  // second request sent at once can be taken for no change and dropped.
  struct MuteRequest {
    std::string source;
    bool muted = false;
    bool restore = false;  // gives the source its earlier state back
  };
  std::deque<MuteRequest> requests;
  bool sending = false;

  pa_time_event* retry = nullptr;
  int retry_ms = kFirstRetryMs;
  bool told_unreachable = false;
  bool told_unsaved = false;
  bool told_unremoved = false;
  // Destroyed before the loop (declared after it): its jobs take the loop's lock.
  std::unique_ptr<FileWork> files = std::make_unique<FileWork>();

  // Whether the server is needed now.
  bool Needed() const { return want_armed || to_restore.has_value(); }

  void Post(std::function<void()> call) {
    QMetaObject::invokeMethod(&news, std::move(call), Qt::QueuedConnection);
  }

  void Problem(PlatformProblem problem) {
    if (!options.on_problem) return;
    Post([sink = options.on_problem, problem = std::move(problem)] { sink(problem); });
  }

  void Connect() {
    dead.clear();
    context.reset(pa_context_new(api, "Pivrel"));
    if (!context) {
      Unreachable("cannot create a context");
      return;
    }
    pa_context_set_state_callback(context.get(), &Server::OnContextState, this);
    pa_context_set_subscribe_callback(context.get(), &Server::OnSubscription, this);
    const char* server = options.server.empty() ? nullptr : options.server.c_str();
    if (pa_context_connect(context.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) Lost();
  }

  // The context failed or ended: drop it, say so once, and try again later
  // while the server is needed.
  void Lost() {
    ready = false;
    asked_for.clear();
    std::string reason = "connection lost";
    if (context) {
      reason = pa_strerror(pa_context_errno(context.get()));
      pa_context_set_state_callback(context.get(), nullptr, nullptr);
      pa_context_set_subscribe_callback(context.get(), nullptr, nullptr);
      pa_context_disconnect(context.get());
      dead.push_back(std::move(context));
    }
    // A source given back that the server may not have taken is given back
    // again once connected.
    for (const MuteRequest& request : requests) {
      if (request.restore) to_restore = RememberedSource{request.source, request.muted};
    }
    requests.clear();
    sending = false;
    Unreachable(reason);
  }

  void Unreachable(const std::string& reason) {
    if (Needed() && !told_unreachable) {
      told_unreachable = true;
      if (core::MicrophoneListener* listener = options.listener) {
        Post([listener, reason] { listener->ServerUnreachable(reason); });
      }
    }
    ScheduleRetry();
  }

  void ScheduleRetry() {
    if (!Needed() || retry != nullptr || context) return;
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(retry_ms) * PA_USEC_PER_MSEC);
    retry = api->time_new(api, &when, &Server::OnRetry, this);
    retry_ms = std::min(retry_ms * 2, kLongestRetryMs);
  }

  void CancelRetry() {
    if (retry == nullptr) return;
    api->time_free(retry);
    retry = nullptr;
  }

  static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* userdata) {
    auto* self = static_cast<Server*>(userdata);
    api->time_free(event);
    self->retry = nullptr;
    if (self->Needed() && !self->context) self->Connect();
  }

  static void OnContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<Server*>(userdata);
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY: self->OnReady(); break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED: self->Lost(); break;
      default: break;
    }
  }

  void OnReady() {
    ready = true;
    told_unreachable = false;
    retry_ms = kFirstRetryMs;
    Forget(pa_context_subscribe(
        context.get(), static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE),
        nullptr, nullptr));
    // A source left muted by a run that ended without giving it back goes
    // first; the server answers requests in order, so any arming below reads
    // the state given back.
    if (to_restore) {
      Restore(*to_restore);
      to_restore.reset();
    }
    if (want_armed) AskForDefaultSource();
  }

  void AskForDefaultSource() {
    if (ready) Forget(pa_context_get_server_info(context.get(), &Server::OnServerInfo, this));
  }

  static void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<Server*>(userdata);
    if (info == nullptr) return;
    self->FollowDefault(info->default_source_name != nullptr ? info->default_source_name : "");
  }

  // Gates `source` (the default source now), giving back the one gated
  // before if it was another.
  void FollowDefault(const std::string& source) {
    if (!want_armed || !ready) return;
    if (gated && gated->name == source) {
      Apply();
      return;
    }
    if (gated) {
      Restore(*gated);
      gated.reset();
      gated_kept = false;
    }
    if (source.empty() || asked_for == source) return;
    asked_for = source;
    Forget(pa_context_get_source_info_by_name(context.get(), source.c_str(), &Server::OnSourceInfo, this));
  }

  static void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* self = static_cast<Server*>(userdata);
    if (eol != 0 || info == nullptr) {
      if (eol < 0) self->asked_for.clear();
      return;
    }
    self->Gate(*info);
  }

  void Gate(const pa_source_info& info) {
    const std::string name = info.name != nullptr ? info.name : "";
    if (name != asked_for) return;  // an answer overtaken by a later question
    asked_for.clear();
    if (!want_armed || gated) return;
    gated = RememberedSource{name, info.mute != 0};
    gated_kept = options.state_file.empty();
    if (core::MicrophoneListener* listener = options.listener) {
      core::GatedSource source{name, info.description != nullptr ? info.description : name};
      Post([listener, source] { listener->SourceGated(source); });
    }
    if (gated_kept || !files) {
      gated_kept = true;
      Apply();
      return;
    }
    // Remembered before it is muted, so that a crash from then on gives it back.
    files->Add([this, state = *gated] {
      const std::optional<SystemFailure> failure = WriteGateState(options.state_file, state);
      LoopLock lock(loop.get());
      if (failure && !told_unsaved) {
        told_unsaved = true;
        Problem(MicrophoneStateNotKept{*failure});
      }
      if (!gated || *gated != state) return;  // given back meanwhile
      gated_kept = true;
      Apply();
    });
  }

  // The gated source muted, or open while wanted so.
  void Apply() {
    if (!ready || !gated || !gated_kept) return;
    Request({gated->name, !want_open, false});
  }

  void Restore(const RememberedSource& source) {
    if (!ready) {
      to_restore = source;
      ScheduleRetry();
      return;
    }
    Request({source.name, source.muted, true});
  }

  void Request(MuteRequest request) {
    // A gate request waiting behind the one in flight is replaced by a newer
    // one for the same source: only the newest state matters.
    const std::size_t waiting_from = sending ? 1 : 0;
    if (!request.restore && requests.size() > waiting_from && !requests.back().restore &&
        requests.back().source == request.source) {
      requests.back().muted = request.muted;
    } else {
      requests.push_back(std::move(request));
    }
    SendNext();
  }

  void SendNext() {
    if (sending || !ready || requests.empty()) return;
    const MuteRequest& next = requests.front();
    pa_operation* operation = pa_context_set_source_mute_by_name(context.get(), next.source.c_str(), next.muted ? 1 : 0,
                                                                 &Server::OnSent, this);
    if (operation == nullptr) {
      requests.pop_front();  // refused at once (a name it cannot take): nothing to wait for
      SendNext();
      return;
    }
    sending = true;
    pa_operation_unref(operation);
  }

  static void OnSent(pa_context*, int, void* userdata) {
    // A source that is gone has nothing to be given back either.
    auto* self = static_cast<Server*>(userdata);
    if (!self->sending || self->requests.empty()) return;
    self->requests.pop_front();
    self->sending = false;
    if (!self->gated && !self->to_restore && !self->RestoresPending()) self->Forgotten();
    self->SendNext();
  }

  bool RestoresPending() const {
    return std::any_of(requests.begin(), requests.end(), [](const MuteRequest& r) { return r.restore; });
  }

  // Nothing is left to give back: the state file goes.
  void Forgotten() {
    if (options.state_file.empty() || !files) return;
    files->Add([this] {
      const std::optional<SystemFailure> failure = RemoveGateState(options.state_file);
      LoopLock lock(loop.get());
      if (failure && !told_unremoved) {
        told_unremoved = true;
        Problem(MicrophoneStateNotKept{*failure});
      }
    });
  }

  static void OnSubscription(pa_context*, pa_subscription_event_type_t type, uint32_t, void* userdata) {
    auto* self = static_cast<Server*>(userdata);
    if (!self->want_armed) return;
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // A new default source (a headset plugged in) changes the server; a
    // source that appears may be the default one that was missing.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
        (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind != PA_SUBSCRIPTION_EVENT_CHANGE)) {
      self->AskForDefaultSource();
    }
  }

  void Arm() {
    want_armed = true;
    want_open = false;
    if (ready) {
      AskForDefaultSource();
    } else if (!context) {
      CancelRetry();
      Connect();
    }
  }

  void Disarm() {
    want_armed = false;
    want_open = false;
    asked_for.clear();
    if (gated) {
      Apply();  // closed at once, whatever comes next
      const RememberedSource source = *gated;
      gated.reset();
      gated_kept = false;
      Restore(source);
    }
  }
};

PulseMicrophone::PulseMicrophone(PulseMicrophoneOptions options) : server_(std::make_unique<Server>(std::move(options))) {
  Server& s = *server_;
  if (!s.options.state_file.empty()) s.to_restore = ReadGateState(s.options.state_file);
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  if (loop == nullptr) return;  // every command is then dropped
  if (pa_threaded_mainloop_start(loop) < 0) {
    pa_threaded_mainloop_free(loop);
    return;
  }
  s.loop.reset(loop);
  s.api = pa_threaded_mainloop_get_api(loop);
  if (s.to_restore) {
    LoopLock lock(loop);
    s.Connect();
  }
}

PulseMicrophone::~PulseMicrophone() {
  Server& s = *server_;
  if (!s.loop) return;
  {
    LoopLock lock(s.loop.get());
    s.Disarm();
  }
  // The earlier state must reach the server before the program ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    {
      LoopLock lock(s.loop.get());
      if (!s.RestoresPending()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The last removal of the state file, without the lock its jobs take.
  std::unique_ptr<FileWork> files;
  {
    LoopLock lock(s.loop.get());
    files = std::move(s.files);
  }
  files.reset();
  LoopLock lock(s.loop.get());
  s.CancelRetry();
  s.context.reset();
  s.dead.clear();
  // The loop itself goes with the server, without the lock.
}

void PulseMicrophone::Arm() {
  if (!server_->loop) return;
  LoopLock lock(server_->loop.get());
  server_->Arm();
}

void PulseMicrophone::SetOpen(bool open) {
  if (!server_->loop) return;
  LoopLock lock(server_->loop.get());
  server_->want_open = open && server_->want_armed;
  server_->Apply();
}

void PulseMicrophone::Disarm() {
  if (!server_->loop) return;
  LoopLock lock(server_->loop.get());
  server_->Disarm();
}

}  // namespace pivrel::platform::gnu_linux
