// The text the completion balloon shows: the template "balloon.html" of the program folder with
// "%MESSAGE%" replaced, reduced to plain lines ("<br />" breaks a line, other markup is left
// out), or the message alone when there is no template.
#pragma once
#include <string>

// `html` is the template's text, or empty when the program folder holds none.
std::wstring BalloonText(const std::wstring& html, const std::wstring& message);
// Reads "balloon.html" of `folder` in any of the text encodings the program reads; empty when absent.
std::wstring ReadBalloonTemplate(const std::wstring& folder);
