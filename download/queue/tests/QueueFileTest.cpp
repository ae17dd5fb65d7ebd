#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "download/log/LogManager.h"
#include "download/queue/DownloadItemList.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Utf16File(const std::wstring& text) { return "\xFF\xFE" + EncodeCharset(csUtf16LE, text); }

std::wstring TextOfFile(const std::string& bytes) {
  EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
  return DecodeCharset(csUtf16LE, bytes.data() + 2, bytes.size() - 2);
}

std::wstring Saved(const TDownloadItemList& list) {
  TMemoryStream stream;
  list.SaveToStream(stream);
  return TextOfFile(stream.Bytes());
}

void LoadText(TDownloadItemList& list, const std::wstring& text) {
  TMemoryStream stream(Utf16File(text));
  list.LoadFromStream(stream);
}

std::unique_ptr<TDownloadItem> NewItem(const std::wstring& location) {
  auto item = std::make_unique<TDownloadItem>(nullptr);
  item->location = location;
  return item;
}

std::wstring ItemXml(const std::wstring& fields) { return L"<document><item>" + fields + L"</item></document>"; }

std::wstring MessageOf(const std::exception& e) {
  auto* own = dynamic_cast<const Exception*>(&e);
  return own ? own->Message() : L"?";
}

}  // namespace

TEST(QueueFile, OrdinaryItemIsWrittenByteForByte) {
  TDownloadItemList list(true);
  auto item = NewItem(L"http://example.com/a/file.zip?x=1");
  item->fileName = L"C:\\dl\\file.zip";
  item->fileNameOrg = L"C:\\dl\\file.zip";
  item->progress = 42;
  item->headers = L"Referer: http://example.com/\r\nCookie: a=b";
  item->state = isRetryWait;
  item->stateText = L"1.0 MB / 2.0 MB";
  item->text = L"Waiting to retry...";
  item->acceptAutoFolderChange = true;
  item->postData = "q=%E3";
  item->methodType = 1;
  item->ftpLogonPattern = 2;
  list.Add(std::move(item));
  list.Add(NewItem(L"ftp://h/empty"));
  EXPECT_EQ(
      L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n"
      L"<document>\r\n"
      L"  <item>\r\n"
      L"    <fileName>C:\\dl\\file.zip</fileName>\r\n"
      L"    <fileNameOrg>C:\\dl\\file.zip</fileNameOrg>\r\n"
      L"    <location>http://example.com/a/file.zip?x=1</location>\r\n"
      L"    <progress>42</progress>\r\n"
      L"    <headers>Referer: http://example.com/\r\nCookie: a=b</headers>\r\n"
      L"    <state>7</state>\r\n"
      L"    <stateText>1.0 MB / 2.0 MB</stateText>\r\n"
      L"    <text>Waiting to retry...</text>\r\n"
      L"    <acceptAutoFolderChange>1</acceptAutoFolderChange>\r\n"
      L"    <acceptChangeName>1</acceptChangeName>\r\n"
      L"    <postData>q=%E3</postData>\r\n"
      L"    <methodType>1</methodType>\r\n"
      L"    <ftpLogonPattern>2</ftpLogonPattern>\r\n"
      L"  </item>\r\n"
      L"  <item>\r\n"
      L"    <fileName></fileName>\r\n"
      L"    <fileNameOrg></fileNameOrg>\r\n"
      L"    <location>ftp://h/empty</location>\r\n"
      L"    <progress>0</progress>\r\n"
      L"    <headers></headers>\r\n"
      L"    <state>0</state>\r\n"
      L"    <stateText></stateText>\r\n"
      L"    <text></text>\r\n"
      L"    <acceptAutoFolderChange>0</acceptAutoFolderChange>\r\n"
      L"    <acceptChangeName>1</acceptChangeName>\r\n"
      L"    <postData></postData>\r\n"
      L"    <methodType>0</methodType>\r\n"
      L"    <ftpLogonPattern>0</ftpLogonPattern>\r\n"
      L"  </item>\r\n"
      L"</document>\r\n",
      Saved(list));
}

TEST(QueueFile, EveryFieldReadsBackIncludingMarkupAndJapanese) {
  TDownloadItemList list(true);
  auto item = NewItem(L"http://例え.jp/検索?q=a&b=<c>&amp;#x");
  item->fileName = L"C:\\ダウンロード\\ファイル & <名前>.zip";
  item->fileNameOrg = L"C:\\ダウンロード\\元.zip";
  item->progress = -5;
  item->headers = L"X-A: 1 & 2\r\nX-B: <b>&lt;";
  item->state = isFailed;
  item->stateText = L"進行中";
  item->text = L"エラー: 404 Not Found";
  item->acceptChangeName = false;
  item->postData = WideToAnsi(L"名前=値&x=<y>");
  item->methodType = 11;
  item->ftpLogonPattern = 3;
  const TDownloadItem& original = *item;
  list.Add(std::move(item));

  TMemoryStream stream;
  list.SaveToStream(stream);
  stream.SetPosition(0);
  TDownloadItemList loaded(true);
  loaded.LoadFromStream(stream);
  ASSERT_EQ(1, loaded.Count());
  const TDownloadItem& back = *loaded.Get(0);
  EXPECT_EQ(original.fileName, back.fileName);
  EXPECT_EQ(original.fileNameOrg, back.fileNameOrg);
  EXPECT_EQ(original.location, back.location);
  EXPECT_EQ(original.progress, back.progress);
  EXPECT_EQ(original.headers, back.headers);
  EXPECT_EQ(original.state, back.state);
  EXPECT_EQ(original.stateText, back.stateText);
  EXPECT_EQ(original.text, back.text);
  EXPECT_EQ(original.acceptAutoFolderChange, back.acceptAutoFolderChange);
  EXPECT_EQ(original.acceptChangeName, back.acceptChangeName);
  EXPECT_EQ(original.postData, back.postData);
  EXPECT_EQ(original.methodType, back.methodType);
  EXPECT_EQ(original.ftpLogonPattern, back.ftpLogonPattern);
}

TEST(QueueFile, FieldRulesOnReading) {
  TDownloadItemList list(true);
  LoadText(list,
           L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<document>\r\n"
           L"<item><location> http://h/running </location><state>3</state><FileName>a</FileName>"
           L"<acceptChangeName></acceptChangeName><acceptAutoFolderChange>yes</acceptAutoFolderChange><unknown>x</unknown></item>"
           L"<item><location>http://h/retry</location><state>7</state><acceptChangeName>0</acceptChangeName></item>"
           L"<item><location>http://h/odd</location><state>200</state></item>"
           L"<item><fileName>no location</fileName></item>"
           L"<item><location></location></item>"
           L"<Item><location>http://h/wrong-case-item</location></Item>"
           L"<other><location>http://h/other</location></other>"
           L"</document>");
  ASSERT_EQ(3, list.Count());
  EXPECT_EQ(L"http://h/running", list.Get(0)->location);  // trimmed
  EXPECT_EQ(isIdle, list.Get(0)->state);                   // a running item loads idle
  EXPECT_EQ(L"a", list.Get(0)->fileName);                  // field names in any case
  EXPECT_TRUE(list.Get(0)->acceptChangeName);              // anything but "0" is true
  EXPECT_TRUE(list.Get(0)->acceptAutoFolderChange);
  EXPECT_EQ(isRetryWait, list.Get(1)->state);
  EXPECT_FALSE(list.Get(1)->acceptChangeName);
  EXPECT_EQ(200, list.Get(2)->state);
}

TEST(QueueFile, DocumentMustBeSpelledExactly) {
  TDownloadItemList list(true);
  list.Add(NewItem(L"http://h/old"));
  LoadText(list, L"<Document><item><location>http://h/x</location></item></Document>");
  EXPECT_EQ(0, list.Count());
  LoadText(list, L"<queue><item><location>http://h/x</location></item></queue>");
  EXPECT_EQ(0, list.Count());
}

TEST(QueueFile, ErrorsKeepTheItemsReadBefore) {
  struct Case {
    std::wstring text;
    int itemsKept;
  } cases[] = {
      {ItemXml(L"<location>http://h/1</location>"), 1},
      {L"<document><item><location>http://h/1</location></item>"
       L"<item><location>http://h/2</location><progress>12abc</progress></item>"
       L"<item><location>http://h/3</location></item></document>", 1},
      {L"<document><item><location>http://h/1</location></item>"
       L"<item><location>http://h/2</location></wrong></item></document>", 1},
  };
  for (const Case& c : cases) {
    TDownloadItemList list(true);
    bool failed = false;
    try {
      LoadText(list, c.text);
    } catch (const std::exception& e) {
      failed = true;
      EXPECT_EQ(L"TDownloadItemList.LoadFromStream", MessageOf(e));
    }
    EXPECT_EQ(c.itemsKept, list.Count());
    EXPECT_EQ(&c != &cases[0], failed);
  }
}

TEST(QueueFile, DamagedFilesGiveDefinedResults) {
  std::string binary;
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 31) & 0xFF);
  std::string full = Utf16File(L"<document><item><location>http://h/1</location></item>"
                               L"<item><location>http://h/2</location></item></document>");
  const struct {
    std::string bytes;
    int items;
  } cases[] = {
      {binary, 0},
      {full.substr(0, full.size() - 1), 2},   // odd byte count: the last unit is lost
      {full.substr(0, full.find(EncodeCharset(csUtf16LE, L"http://h/2")) + 4), 1},  // cut inside the second item
      {"", 0},
  };
  for (const auto& c : cases) {
    TDownloadItemList list(true);
    TMemoryStream stream(c.bytes);
    try {
      list.LoadFromStream(stream);
    } catch (const Exception& e) {
      EXPECT_EQ(L"TDownloadItemList.LoadFromStream", e.Message());
    }
    EXPECT_EQ(c.items, list.Count());
  }
}

TEST(QueueFile, FilesAreReplacedWholeAndErrorsNameTheOperation) {
  TTempFolder folder;
  TLogManager logs;
  TDownloadItemList list(true, &logs);
  for (int i = 0; i < 3; ++i) list.Add(NewItem(L"http://h/" + std::to_wstring(i)));
  std::wstring path = folder.File(L"Quarrow.lst");
  list.SaveToFile(path);
  TDownloadItemList loaded(true, &logs);
  loaded.LoadFromFile(path);
  ASSERT_EQ(3, loaded.Count());
  EXPECT_NE(nullptr, loaded.Get(2)->Log);  // loaded items get a log from the manager

  try {
    list.SaveToFile(folder.File(L"missing\\Quarrow.lst"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"TDownloadItemList.SaveToFile", e.Message());
  }
  try {
    loaded.LoadFromFile(folder.File(L"none.lst"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"TDownloadItemList.LoadFromFile", e.Message());
  }
}

TEST(QueueFile, HundredThousandItemsLoad) {
  std::wstring text = L"<document>";
  for (int i = 0; i < 100000; ++i) text += L"<item><location>http://h/" + std::to_wstring(i) + L"</location></item>";
  text += L"</document>";
  TDownloadItemList list(true);
  LoadText(list, text);
  ASSERT_EQ(100000, list.Count());
  EXPECT_EQ(L"http://h/99999", list.Get(99999)->location);
}

TEST(DownloadItemList, AddGetAndOwnership) {
  TDownloadItemList owner(true);
  TDownloadItemList view(false);
  TDownloadItem* item = owner.Get(owner.Add(NewItem(L"http://h/a")));
  EXPECT_EQ(0, view.Add(item));
  EXPECT_EQ(-1, view.Add(item));
  EXPECT_EQ(1, view.Count());
  try {
    view.Get(5);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"TDownloadItemList.Get", e.Message());
  }
  view.Clear();  // a view frees nothing
  EXPECT_EQ(L"http://h/a", owner.Get(0)->location);
  std::unique_ptr<TDownloadItem> taken = owner.Extract(0);
  EXPECT_EQ(item, taken.get());
  EXPECT_EQ(0, owner.Count());
}
