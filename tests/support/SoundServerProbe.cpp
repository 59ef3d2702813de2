#include "support/SoundServerProbe.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <thread>
#include <vector>

namespace pivrel::testing {

struct SoundServerProbe::Connection {
  struct Announced {
    Clock::time_point at;
    std::string source;
    bool muted;
  };
  struct Pending {  // a lookup started by a change event
    Connection* connection;
    Clock::time_point at;
  };

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  std::vector<Announced> log;  // under the loop's lock

  // Runs `start` (which returns an operation) and waits for it to finish.
  template <class Start>
  void Await(Start start) {
    pa_operation* operation = start();
    if (operation == nullptr) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
  }

  static void Signal(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<Connection*>(userdata)->loop, 0);
  }

  static void OnEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) return;
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) return;
    auto* pending = new Pending{self, Clock::now()};
    pa_operation* operation = pa_context_get_source_info_by_index(
        context, index,
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
          auto* p = static_cast<Pending*>(data);
          if (info != nullptr) p->connection->log.push_back({p->at, info->name, info->mute != 0});
          if (eol != 0) delete p;
        },
        pending);
    if (operation == nullptr) {
      delete pending;
      return;
    }
    pa_operation_unref(operation);
  }
};

SoundServerProbe::SoundServerProbe(const std::string& server, std::chrono::milliseconds timeout)
    : connection_(std::make_unique<Connection>()) {
  Connection& c = *connection_;
  c.loop = pa_threaded_mainloop_new();
  c.context = pa_context_new(pa_threaded_mainloop_get_api(c.loop), "pivrel test probe");
  pa_context_set_state_callback(c.context, &Connection::Signal, &c);
  pa_context_set_subscribe_callback(c.context, &Connection::OnEvent, &c);
  pa_threaded_mainloop_start(c.loop);
  pa_threaded_mainloop_lock(c.loop);
  const auto deadline = Clock::now() + timeout;
  bool ready = false;
  while (!ready && Clock::now() < deadline) {
    if (pa_context_connect(c.context, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) break;
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(c.context);
      if (state == PA_CONTEXT_READY) ready = true;
      if (!PA_CONTEXT_IS_GOOD(state) || ready) break;
      pa_threaded_mainloop_wait(c.loop);
    }
    if (ready) break;
    error_ = server + ": " + pa_strerror(pa_context_errno(c.context));
    // A refused connection ends the context: a new one for the next try.
    pa_context_unref(c.context);
    c.context = pa_context_new(pa_threaded_mainloop_get_api(c.loop), "pivrel test probe");
    pa_context_set_state_callback(c.context, &Connection::Signal, &c);
    pa_context_set_subscribe_callback(c.context, &Connection::OnEvent, &c);
    pa_threaded_mainloop_unlock(c.loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pa_threaded_mainloop_lock(c.loop);
  }
  if (ready) {
    error_.clear();
    c.Await([&] {
      return pa_context_subscribe(c.context, PA_SUBSCRIPTION_MASK_SOURCE,
                                  [](pa_context*, int, void* data) { Connection::Signal(nullptr, data); }, &c);
    });
  } else if (error_.empty()) {
    error_ = server + ": not reached in time";
  }
  pa_threaded_mainloop_unlock(c.loop);
}

SoundServerProbe::~SoundServerProbe() {
  Connection& c = *connection_;
  pa_threaded_mainloop_lock(c.loop);
  pa_context_set_state_callback(c.context, nullptr, nullptr);
  pa_context_set_subscribe_callback(c.context, nullptr, nullptr);
  pa_context_disconnect(c.context);
  pa_context_unref(c.context);
  pa_threaded_mainloop_unlock(c.loop);
  pa_threaded_mainloop_stop(c.loop);
  pa_threaded_mainloop_free(c.loop);
}

std::optional<bool> SoundServerProbe::Muted(const std::string& source) {
  Connection& c = *connection_;
  struct Answer {
    Connection* connection;
    std::optional<bool> muted;
  } answer{&c, std::nullopt};
  pa_threaded_mainloop_lock(c.loop);
  c.Await([&] {
    return pa_context_get_source_info_by_name(
        c.context, source.c_str(),
        [](pa_context*, const pa_source_info* info, int, void* data) {
          auto* a = static_cast<Answer*>(data);
          if (info != nullptr) a->muted = info->mute != 0;
          pa_threaded_mainloop_signal(a->connection->loop, 0);
        },
        &answer);
  });
  pa_threaded_mainloop_unlock(c.loop);
  return answer.muted;
}

namespace {

struct Success {
  pa_threaded_mainloop* loop;
  bool ok = false;
};

void OnSuccess(pa_context*, int ok, void* data) {
  auto* s = static_cast<Success*>(data);
  s->ok = ok != 0;
  pa_threaded_mainloop_signal(s->loop, 0);
}

}  // namespace

bool SoundServerProbe::SetMuted(const std::string& source, bool muted) {
  Connection& c = *connection_;
  Success success{c.loop};
  pa_threaded_mainloop_lock(c.loop);
  c.Await([&] { return pa_context_set_source_mute_by_name(c.context, source.c_str(), muted, OnSuccess, &success); });
  pa_threaded_mainloop_unlock(c.loop);
  return success.ok;
}

bool SoundServerProbe::SetDefaultSource(const std::string& source) {
  Connection& c = *connection_;
  Success success{c.loop};
  pa_threaded_mainloop_lock(c.loop);
  c.Await([&] { return pa_context_set_default_source(c.context, source.c_str(), OnSuccess, &success); });
  pa_threaded_mainloop_unlock(c.loop);
  return success.ok;
}

std::optional<std::string> SoundServerProbe::DefaultSource() {
  Connection& c = *connection_;
  struct Answer {
    Connection* connection;
    std::optional<std::string> name;
  } answer{&c, std::nullopt};
  pa_threaded_mainloop_lock(c.loop);
  c.Await([&] {
    return pa_context_get_server_info(
        c.context,
        [](pa_context*, const pa_server_info* info, void* data) {
          auto* a = static_cast<Answer*>(data);
          if (info != nullptr && info->default_source_name != nullptr) a->name = info->default_source_name;
          pa_threaded_mainloop_signal(a->connection->loop, 0);
        },
        &answer);
  });
  pa_threaded_mainloop_unlock(c.loop);
  return answer.name;
}

std::size_t SoundServerProbe::Mark() {
  pa_threaded_mainloop_lock(connection_->loop);
  const std::size_t size = connection_->log.size();
  pa_threaded_mainloop_unlock(connection_->loop);
  return size;
}

std::optional<SoundServerProbe::Clock::time_point> SoundServerProbe::WaitForMuted(std::size_t mark,
                                                                                  const std::string& source,
                                                                                  bool muted,
                                                                                  std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pa_threaded_mainloop_lock(connection_->loop);
    std::optional<Clock::time_point> found;
    const auto& log = connection_->log;
    for (std::size_t i = mark; i < log.size() && !found; ++i) {
      if (log[i].source == source && log[i].muted == muted) found = log[i].at;
    }
    pa_threaded_mainloop_unlock(connection_->loop);
    if (found || Clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

std::string SoundServerProbe::MutedSince(std::size_t mark, const std::string& source) {
  pa_threaded_mainloop_lock(connection_->loop);
  std::string states;
  std::optional<bool> last;
  const auto& log = connection_->log;
  for (std::size_t i = mark; i < log.size(); ++i) {
    if (log[i].source != source || log[i].muted == last) continue;  // other changes of the source
    last = log[i].muted;
    if (!states.empty()) states += ", ";
    states += *last ? "muted" : "open";
  }
  pa_threaded_mainloop_unlock(connection_->loop);
  return states;
}

}  // namespace pivrel::testing
