/*
 * Checks how the completion message is built from its three counts and how BalloonText turns it
 * into plain lines, either alone or inside an HTML template.
 */
#include <gtest/gtest.h>

#include "app/notice/BalloonText.h"
#include "app/notice/CompletionNotice.h"

TEST(BalloonText, MessageAloneTurnsItsMarkerIntoOneLineBreak) {
  std::wstring message = CompletionMessage({1, 2, 3});
  EXPECT_EQ(L"ダウンロードに失敗しました<br />\r\nエラー 1, 停止 2, 成功 3", message);
  EXPECT_EQ(L"ダウンロードに失敗しました\nエラー 1, 停止 2, 成功 3", BalloonText(L"", message));
}

TEST(BalloonText, TemplateGetsTheMessageAndLosesItsMarkup) {
  std::wstring html =
      L"<html><head><title>t</title><style>b { color: red }</style></head>\r\n"
      L"<body><b>Quarrow</b><BR>%MESSAGE% &amp; more<br/>end</body></html>";
  // The title and style contents are dropped, both br forms become line breaks, and &amp; becomes
  // &.
  EXPECT_EQ(L"Quarrow\nダウンロードが完了しました & more\nend", BalloonText(html, CompletionMessage({})));
}

TEST(CompletionMessage, OnlySuccessesCloseTheWindow) {
  EXPECT_TRUE(MayCloseOnComplete({0, 0, 5}));
  EXPECT_FALSE(MayCloseOnComplete({0, 1, 5}));
  EXPECT_FALSE(MayCloseOnComplete({1, 0, 0}));
}
