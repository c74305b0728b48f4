// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/jpeg/jpeg_coefficient_memory.h"

#include <cstdint>

#include <jerror.h>

#include "thumbs/picture/jpeg/jpeg_session.h"
#include "thumbs/picture/limits.h"

// libjpeg calls these back from its own frames, and its error exit jumps
// out of them: none of them may hold anything with a destructor when it
// raises an error, nor throw.

namespace vignettory {
namespace {

JpegCoefficientMemory& memory_of(j_common_ptr info) { return session_of(info).coefficients; }

std::int64_t bytes_of(JDIMENSION blocks_per_row, JDIMENSION rows) {
    return std::int64_t{blocks_per_row} * rows * static_cast<std::int64_t>(sizeof(JBLOCK));
}

jvirt_barray_ptr request_blocks(j_common_ptr info, int pool, boolean pre_zero, JDIMENSION blocks_per_row,
                                JDIMENSION rows, JDIMENSION most_rows_at_once) {
    JpegCoefficientMemory& memory = memory_of(info);
    if (pool != JPOOL_IMAGE || bytes_of(blocks_per_row, rows) < limits::kHugePagesFrom ||
        memory.arrays_in_use == memory.arrays.size()) {
        return (*memory.libjpeg().request_virt_barray)(info, pool, pre_zero, blocks_per_row, rows,
                                                       most_rows_at_once);
    }
    // Fresh mappings are zeroed, so every array is as if pre_zero were set.
    JpegCoefficientMemory::Array& array = memory.arrays[memory.arrays_in_use++];
    array.blocks_per_row = blocks_per_row;
    array.rows = rows;
    array.most_rows_at_once = most_rows_at_once;
    array.row_starts = nullptr;
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

// Maps what libjpeg's own manager would have allocated in one piece, with
// its limit: arrays that do not fit in max_memory_to_use would need a
// backing store, which this program has none of.
void realize_arrays(j_common_ptr info) {
    JpegCoefficientMemory& memory = memory_of(info);
    (*memory.libjpeg().realize_virt_arrays)(info);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < memory.arrays_in_use; ++i) {
        total += bytes_of(memory.arrays[i].blocks_per_row, memory.arrays[i].rows);
    }
    if (total > info->mem->max_memory_to_use) ERREXIT(info, JERR_NO_BACKING_STORE);
    for (std::size_t i = 0; i < memory.arrays_in_use; ++i) {
        JpegCoefficientMemory::Array& array = memory.arrays[i];
        if (array.row_starts != nullptr) continue;
        auto* const row_starts = static_cast<JBLOCKROW*>(
            (*info->mem->alloc_small)(info, JPOOL_IMAGE, sizeof(JBLOCKROW) * array.rows));
        array.memory = MappedMemory::map(static_cast<std::size_t>(bytes_of(array.blocks_per_row, array.rows)));
        if (array.memory.empty()) ERREXIT1(info, JERR_OUT_OF_MEMORY, 4);
        auto* const blocks = reinterpret_cast<JBLOCKROW>(array.memory.data());
        for (JDIMENSION row = 0; row < array.rows; ++row) {
            row_starts[row] = blocks + std::size_t{row} * array.blocks_per_row;
        }
        array.row_starts = row_starts;
    }
}

JBLOCKARRAY access_blocks(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION first_row, JDIMENSION rows,
                          boolean writable) {
    JpegCoefficientMemory& memory = memory_of(info);
    JpegCoefficientMemory::Array* const array = memory.own(handle);
    if (array == nullptr) return (*memory.libjpeg().access_virt_barray)(info, handle, first_row, rows, writable);
    if (array->row_starts == nullptr || rows > array->most_rows_at_once ||
        std::int64_t{first_row} + rows > array->rows) {
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    }
    return array->row_starts + first_row;
}

void free_pool(j_common_ptr info, int pool) {
    JpegCoefficientMemory& memory = memory_of(info);
    if (pool == JPOOL_IMAGE) memory.give_back();
    (*memory.libjpeg().free_pool)(info, pool);
}

void self_destruct(j_common_ptr info) {
    JpegCoefficientMemory& memory = memory_of(info);
    memory.give_back();
    (*memory.libjpeg().self_destruct)(info);
}

}  // namespace

void JpegCoefficientMemory::take_over(jpeg_decompress_struct& info) {
    jpeg_memory_mgr& manager = *info.mem;
    libjpeg_ = manager;
    manager.request_virt_barray = request_blocks;
    manager.realize_virt_arrays = realize_arrays;
    manager.access_virt_barray = access_blocks;
    manager.free_pool = free_pool;
    manager.self_destruct = self_destruct;
}

JpegCoefficientMemory::Array* JpegCoefficientMemory::own(jvirt_barray_ptr handle) {
    for (std::size_t i = 0; i < arrays_in_use; ++i) {
        if (reinterpret_cast<jvirt_barray_ptr>(&arrays[i]) == handle) return &arrays[i];
    }
    return nullptr;
}

void JpegCoefficientMemory::give_back() {
    for (std::size_t i = 0; i < arrays_in_use; ++i) arrays[i] = {};
    arrays_in_use = 0;
}

}  // namespace vignettory
