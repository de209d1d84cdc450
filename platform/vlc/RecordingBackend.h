#pragma once
// A player backend for unit tests: logs every operation in order, as text, with whether it ran
// on the main thread, and answers as the test scripts it. Players and media are numbered from 1
// in creation order (failed creations take no number). Log vocabulary:
//   create player1 [--rtsp-tcp, --x]    create player1 (no options)    create player1 []
//   create failed [..]                  create failed (no options)
//   player1 drawable set | cleared      player1 delegate set | cleared
//   media1 create <absoluteString>      media create failed <absoluteString>
//   media1 option <text>
//   player1 media media1 | cleared
//   player1 play | pause | stop | isPlaying | hasVideoOut
//   player1 aspectRatio <text> | cleared
//   player1 released                    (the player object is destroyed)
// Usage: auto rec = std::make_shared<RecordingBackend>(); setBackend(rec); ... resetBackend();
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vlc/Backend.h"

namespace platform::vlc {

class DelegateSlot;

class RecordingBackend : public Backend {
 public:
  struct Entry {
    std::string text;
    bool onMainThread = false;
  };

  RecordingBackend();
  ~RecordingBackend() override;

  // Scripting; any time, any thread.
  void setFailPlayerCreation(bool fail);
  void setFailMediaCreation(bool fail);
  void setHasVideoOut(bool answer);                   // players without an answer of their own
  void setHasVideoOut(int playerIndex, bool answer);  // that player only
  // None: simulated (true after play, false after pause and stop, false at first).
  void setPlaying(std::optional<bool> answer);
  void setPlaying(int playerIndex, std::optional<bool> answer);
  // Delivers a time-changed notification to player N's delegate from another thread and waits
  // for it; answers whether a delegate received it (false for a released or unknown player).
  bool emitTimeChanged(int playerIndex);

  // Observation.
  std::vector<std::string> texts() const;
  std::vector<Entry> entries() const;
  void clearLog();
  int playersCreated() const;
  int mediaCreated() const;
  bool isReleased(int playerIndex) const;
  std::shared_ptr<uikit::View> drawableOf(int playerIndex) const;  // held weakly, as libVLC's
  std::shared_ptr<MediaPlayerDelegate> delegateOf(int playerIndex) const;

  // Backend.
  std::unique_ptr<PlayerBackend> createPlayer(
      const std::optional<std::vector<std::string>>& options) override;
  std::unique_ptr<MediaBackend> createMedia(const foundation::URL& url) override;

  struct State;

 private:
  std::shared_ptr<State> state_;  // shared with the players and media it made
};

}  // namespace platform::vlc
