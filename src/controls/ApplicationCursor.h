#pragma once

// The application-wide mouse cursor that the splitter handles set. At most
// one override cursor is kept, so setting it twice needs one restore only.
namespace ApplicationCursor {
void setSplitter();
void setStandardPointer();
} // namespace ApplicationCursor
