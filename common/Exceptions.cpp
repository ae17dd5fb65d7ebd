/*
 * Builds exceptions and reads them back: RaiseWrapped nests the caught cause, and
 * DescribeExceptionChain walks that nesting recursively, outermost first.
 */
#include "common/Exceptions.h"

#include "common/TextCodec.h"

Exception::Exception(std::wstring message)
    : message_(std::move(message)), utf8_(WideToUtf8(message_)) {}

void RaiseWrapped(const std::wstring& classAndOperation) {
  std::throw_with_nested(Exception(classAndOperation));
}

std::wstring TreeErrorText(const std::wstring& className, const std::wstring& operation,
                           const std::wstring& detail) {
  return className + L"." + operation + L":\r\n" + detail;
}

std::wstring ExceptionMessage(const std::exception& e) {
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return Utf8ToWide(e.what());
}

std::wstring DescribeExceptionChain(const std::exception& e) {
  std::wstring text = ExceptionMessage(e);
  try {
    // Throws only when e has a nested cause; otherwise the text ends with this message.
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    text += L"\r\n" + DescribeExceptionChain(inner);
  } catch (...) {
    text += L"\r\n(unknown exception)";
  }
  return text;
}
