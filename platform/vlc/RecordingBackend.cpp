#include "platform/vlc/RecordingBackend.h"

#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "platform/vlc/DelegateSlot.h"

namespace platform::vlc {

struct RecordingBackend::State {
  struct Player {
    std::weak_ptr<uikit::View> drawable;
    std::shared_ptr<DelegateSlot> delegate;
    bool released = false;
    bool simulatedPlaying = false;
    std::optional<bool> playing;
    std::optional<bool> hasVideoOut;
  };

  mutable std::mutex mutex;
  std::vector<Entry> log;
  bool failPlayerCreation = false;
  bool failMediaCreation = false;
  bool hasVideoOut = false;
  std::optional<bool> playing;
  int playerCount = 0;
  int mediaCount = 0;
  std::map<int, Player> players;  // by index

  // Callers hold the mutex.
  void record(std::string text) {
    log.push_back(Entry{std::move(text), dispatch::isMainThread()});
  }
  Player* player(int index) {
    auto it = players.find(index);
    return it == players.end() ? nullptr : &it->second;
  }
};

namespace {

using State = RecordingBackend::State;

class RecordingMedia : public MediaBackend {
 public:
  RecordingMedia(std::shared_ptr<State> state, int index) : state_(std::move(state)), index_(index) {}
  void addOption(const std::string& option) override {
    std::lock_guard lock(state_->mutex);
    state_->record(name() + " option " + option);
  }
  std::string name() const { return "media" + std::to_string(index_); }

 private:
  std::shared_ptr<State> state_;
  int index_;
};

class RecordingPlayer : public PlayerBackend {
 public:
  RecordingPlayer(std::shared_ptr<State> state, int index)
      : state_(std::move(state)), index_(index), name_("player" + std::to_string(index)) {}

  ~RecordingPlayer() override {
    std::shared_ptr<DelegateSlot> slot;
    {
      std::lock_guard lock(state_->mutex);
      auto* p = state_->player(index_);
      p->released = true;
      slot = p->delegate;
      state_->record(name_ + " released");
    }
    slot->set({});  // as libVLC's: no notification after release
  }

  void setDrawable(const std::shared_ptr<uikit::View>& view) override {
    std::lock_guard lock(state_->mutex);
    state_->player(index_)->drawable = view;
    state_->record(name_ + (view ? " drawable set" : " drawable cleared"));
  }

  void setDelegate(const std::weak_ptr<MediaPlayerDelegate>& delegate) override {
    std::shared_ptr<DelegateSlot> slot;
    {
      std::lock_guard lock(state_->mutex);
      slot = state_->player(index_)->delegate;
      state_->record(name_ + (delegate.expired() ? " delegate cleared" : " delegate set"));
    }
    slot->set(delegate);
  }

  void setMedia(MediaBackend* media) override {
    std::lock_guard lock(state_->mutex);
    if (!media) {
      state_->record(name_ + " media cleared");
      return;
    }
    auto* recorded = dynamic_cast<RecordingMedia*>(media);
    state_->record(name_ + " media " + (recorded ? recorded->name() : "<foreign>"));
  }

  void play() override { setSimulated("play", true); }
  void pause() override { setSimulated("pause", false); }
  void stop() override { setSimulated("stop", false); }

  bool isPlaying() override {
    std::lock_guard lock(state_->mutex);
    state_->record(name_ + " isPlaying");
    auto* p = state_->player(index_);
    if (p->playing) return *p->playing;
    if (state_->playing) return *state_->playing;
    return p->simulatedPlaying;
  }

  bool hasVideoOut() override {
    std::lock_guard lock(state_->mutex);
    state_->record(name_ + " hasVideoOut");
    auto* p = state_->player(index_);
    return p->hasVideoOut.value_or(state_->hasVideoOut);
  }

  void setAspectRatio(const std::optional<std::string>& ratio) override {
    std::lock_guard lock(state_->mutex);
    state_->record(name_ + " aspectRatio " + (ratio ? *ratio : std::string("cleared")));
  }

 private:
  void setSimulated(const char* op, bool playing) {
    std::lock_guard lock(state_->mutex);
    state_->record(name_ + " " + op);
    state_->player(index_)->simulatedPlaying = playing;
  }

  std::shared_ptr<State> state_;
  int index_;
  std::string name_;
};

std::string describe(const std::optional<std::vector<std::string>>& options) {
  if (!options) return "(no options)";
  std::string text = "[";
  for (std::size_t i = 0; i < options->size(); ++i) text += (i ? ", " : "") + (*options)[i];
  return text + "]";
}

}  // namespace

RecordingBackend::RecordingBackend() : state_(std::make_shared<State>()) {}
RecordingBackend::~RecordingBackend() = default;

std::unique_ptr<PlayerBackend> RecordingBackend::createPlayer(
    const std::optional<std::vector<std::string>>& options) {
  std::lock_guard lock(state_->mutex);
  if (state_->failPlayerCreation) {
    state_->record("create failed " + describe(options));
    return nullptr;
  }
  const int index = ++state_->playerCount;
  state_->players[index].delegate = std::make_shared<DelegateSlot>(nullptr);
  state_->record("create player" + std::to_string(index) + " " + describe(options));
  return std::make_unique<RecordingPlayer>(state_, index);
}

std::unique_ptr<MediaBackend> RecordingBackend::createMedia(const foundation::URL& url) {
  std::lock_guard lock(state_->mutex);
  if (state_->failMediaCreation) {
    state_->record("media create failed " + url.absoluteString());
    return nullptr;
  }
  const int index = ++state_->mediaCount;
  state_->record("media" + std::to_string(index) + " create " + url.absoluteString());
  return std::make_unique<RecordingMedia>(state_, index);
}

void RecordingBackend::setFailPlayerCreation(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->failPlayerCreation = fail;
}

void RecordingBackend::setFailMediaCreation(bool fail) {
  std::lock_guard lock(state_->mutex);
  state_->failMediaCreation = fail;
}

void RecordingBackend::setHasVideoOut(bool answer) {
  std::lock_guard lock(state_->mutex);
  state_->hasVideoOut = answer;
}

void RecordingBackend::setHasVideoOut(int playerIndex, bool answer) {
  std::lock_guard lock(state_->mutex);
  state_->players[playerIndex].hasVideoOut = answer;
}

void RecordingBackend::setPlaying(std::optional<bool> answer) {
  std::lock_guard lock(state_->mutex);
  state_->playing = answer;
}

void RecordingBackend::setPlaying(int playerIndex, std::optional<bool> answer) {
  std::lock_guard lock(state_->mutex);
  state_->players[playerIndex].playing = answer;
}

bool RecordingBackend::emitTimeChanged(int playerIndex) {
  std::shared_ptr<DelegateSlot> slot;
  {
    std::lock_guard lock(state_->mutex);
    auto* p = state_->player(playerIndex);
    if (!p || p->released || !p->delegate) return false;
    slot = p->delegate;
  }
  bool delivered = false;
  std::thread([&] { delivered = slot->notifyTimeChanged(); }).join();
  return delivered;
}

std::vector<std::string> RecordingBackend::texts() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  out.reserve(state_->log.size());
  for (const auto& e : state_->log) out.push_back(e.text);
  return out;
}

std::vector<RecordingBackend::Entry> RecordingBackend::entries() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

void RecordingBackend::clearLog() {
  std::lock_guard lock(state_->mutex);
  state_->log.clear();
}

int RecordingBackend::playersCreated() const {
  std::lock_guard lock(state_->mutex);
  return state_->playerCount;
}

int RecordingBackend::mediaCreated() const {
  std::lock_guard lock(state_->mutex);
  return state_->mediaCount;
}

bool RecordingBackend::isReleased(int playerIndex) const {
  std::lock_guard lock(state_->mutex);
  auto* p = state_->player(playerIndex);
  return p && p->released;
}

std::shared_ptr<uikit::View> RecordingBackend::drawableOf(int playerIndex) const {
  std::lock_guard lock(state_->mutex);
  auto* p = state_->player(playerIndex);
  return p ? p->drawable.lock() : nullptr;
}

std::shared_ptr<MediaPlayerDelegate> RecordingBackend::delegateOf(int playerIndex) const {
  std::lock_guard lock(state_->mutex);
  auto* p = state_->player(playerIndex);
  return p && p->delegate ? p->delegate->get() : nullptr;
}

}  // namespace platform::vlc
