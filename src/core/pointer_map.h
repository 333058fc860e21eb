// Ordered maps keyed by pointer (or handle) value whose nodes live on the
// private heap, so a map outlives nothing it does not own.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "core/wrapper_heap.h"

namespace kestrix {

template <typename K, typename V>
using HeapMap = std::map<K, V, std::less<K>, WrapperAllocator<std::pair<const K, V>>>;

typedef HeapMap<const void*, void*> PointerMap;

}  // namespace kestrix
