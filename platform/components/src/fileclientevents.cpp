/*
 * Ties a handler to one event interface through a plat::EventSink; Advise connects it to a
 * component, and destruction unadvises it.
 */
#include "plat/fileclientevents.h"

FileClientEventListener::FileClientEventListener(Handler handler)
    : sink_(new plat::EventSink(plat::kFileClientEventsIid, std::move(handler))) {}

FileClientEventListener::~FileClientEventListener() { Unadvise(); }

bool FileClientEventListener::Advise(IUnknown* component) { return component && SUCCEEDED(sink_->Advise(component)); }

void FileClientEventListener::Unadvise() { sink_->Unadvise(); }
