/*
 * Describes the table through which the player calls libav. One macro list names the functions;
 * AvLibrary expands it into typed pointers, and the loader expands the same list into symbol
 * lookups, so the two cannot drift apart. avLibrary() hands out the filled table and has to be
 * checked for nullptr before the first call through it, as the frame decoder does when it opens a
 * file.
 */
#pragma once
// libavformat, libavcodec and libswscale for the player's own frame decoder, loaded on first
// use like libmpv (mpv_library.h): linking them would make every start of the program load
// the codecs. mpv has them loaded by then anyway, so opening them costs next to nothing.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace orvane::platform {

// To call another libav function, add it here and nowhere else: X(av_read_frame) yields both the
// member av_read_frame and the lookup of the symbol "av_read_frame". The name must be a function
// declared by the headers above, not a macro. Each entry is also a requirement, since one that
// cannot be found makes the whole table unavailable. Every line but the last needs its trailing
// backslash.
#define ORVANE_AV_FUNCTIONS(X)                                                                     \
    X(avformat_alloc_context)                                                                      \
    X(avformat_open_input)                                                                         \
    X(avformat_find_stream_info)                                                                   \
    X(avformat_close_input)                                                                        \
    X(av_find_best_stream)                                                                         \
    X(av_read_frame)                                                                               \
    X(av_seek_frame)                                                                               \
    X(avformat_index_get_entry_from_timestamp)                                                     \
    X(avcodec_find_decoder)                                                                        \
    X(avcodec_alloc_context3)                                                                      \
    X(avcodec_parameters_to_context)                                                               \
    X(avcodec_open2)                                                                               \
    X(avcodec_free_context)                                                                        \
    X(avcodec_send_packet)                                                                         \
    X(avcodec_receive_frame)                                                                       \
    X(avcodec_flush_buffers)                                                                       \
    X(av_packet_alloc)                                                                             \
    X(av_packet_free)                                                                              \
    X(av_packet_unref)                                                                             \
    X(av_frame_alloc)                                                                              \
    X(av_frame_free)                                                                               \
    X(av_frame_ref)                                                                                \
    X(av_frame_unref)                                                                              \
    X(av_frame_move_ref)                                                                           \
    X(av_dict_set)                                                                                 \
    X(av_dict_free)                                                                                \
    X(sws_getCachedContext)                                                                        \
    X(sws_freeContext)                                                                             \
    X(sws_scale)                                                                                   \
    X(sws_setColorspaceDetails)                                                                    \
    X(sws_getCoefficients)

// Members carry the names of the functions they point to, so a call reads like the plain C call
// with the table in front.
struct AvLibrary {
// decltype does not evaluate its operand, so taking the type of &::name creates no link-time
// reference to the library. The :: picks the global C function rather than the member being
// declared with the same name.
#define ORVANE_AV_SLOT(name) decltype(&::name) name;
    ORVANE_AV_FUNCTIONS(ORVANE_AV_SLOT)
#undef ORVANE_AV_SLOT
};

// The loaded libraries, or nullptr when one cannot be loaded or lacks a function.
const AvLibrary* avLibrary();

} // namespace orvane::platform
