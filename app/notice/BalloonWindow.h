// The completion balloon: a borderless 214 × 46 window that slides up at the bottom right of
// the work area, rests, slides down and closes itself. It draws its text itself, line by line.
#pragma once
#include <windows.h>

#include <string>

#include "common/Handles.h"

class TBalloonWindow {
public:
  TBalloonWindow() = default;
  ~TBalloonWindow();
  TBalloonWindow(const TBalloonWindow&) = delete;
  TBalloonWindow& operator=(const TBalloonWindow&) = delete;

  // Opens the window with `text` (lines separated by "\n"); it stays `restMilliseconds` once up.
  void Show(const std::wstring& text, UINT restMilliseconds);
  bool IsOpen() const { return static_cast<bool>(window_); }

private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Step();
  void Paint();
  void PlaceAtStep();

  enum TPhase { phDelay, phUp, phRest, phDown };
  UniqueWindow window_;
  UniqueGdiObject font_;
  std::wstring text_;
  UINT rest_ = 4000;
  TPhase phase_ = phDelay;
  int step_ = 0;
  int width_ = 214, height_ = 46;
};
