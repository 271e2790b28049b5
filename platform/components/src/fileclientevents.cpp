#include "plat/fileclientevents.h"

FileClientEventSink::FileClientEventSink(Handler handler)
    : sink_(new plat::EventSink(plat::kFileClientEventsIid, std::move(handler))) {}

FileClientEventSink::~FileClientEventSink() { Unadvise(); }

bool FileClientEventSink::Advise(IUnknown* component) { return component && SUCCEEDED(sink_->Advise(component)); }

void FileClientEventSink::Unadvise() { sink_->Unadvise(); }
