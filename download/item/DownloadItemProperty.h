// The six item properties the property sheet edits for one or several items at once.
#pragma once
#include "download/item/DownloadItem.h"
#include "download/item/ValuesCarrier.h"

class TDownloadItemProperty : public TValuesCarrier<TDownloadItem> {
public:
  enum TIndex {
    piUrlFolder = 0,     // location up to its last "/"; written with each item's own file part
    piUrlRest = 1,       // the rest of location (shown only)
    piFileFolder = 2,    // folder of fileName, without the trailing backslash
    piHeaders = 3,
    piFtpLogonPattern = 4,
    piAcceptAutoFolderChange = 5,
  };
  TDownloadItemProperty() : TValuesCarrier(6) {}

protected:
  void ReadProps(TDownloadItem& item) override;
  void WriteProps(TDownloadItem& item) override;
};
