/*
 * Runs 48 kHz audio through libopusenc and repacks its output for the engine. OnPacket gathers the
 * raw packets while the encoder runs, and the Ogg pages built alongside are pulled and thrown
 * away. EncodeOpus then writes the records first, because the seek table in the format part is
 * made of their offsets.
 */
#include "tools/samplec/opus_encoder.h"

#include <opus/opusenc.h>

#include <cstring>

#include "audio/sources/opus_format.h"
#include "runtime/base/big_endian.h"

namespace prismora::samplec {

namespace {

struct Collected {
  std::vector<std::vector<uint8_t>> packets;
  uint32_t preskip = 0;
};

void OnPacket(void* user, const unsigned char* packet, opus_int32 length, opus_uint32) {
  auto* c = static_cast<Collected*>(user);
  // The stream's two header packets come through too: keep the pre-skip, drop them.
  if (length >= 19 && std::memcmp(packet, "OpusHead", 8) == 0) {
    // The pre-skip is little-endian at bytes 10 and 11 of the header: 0x38 0x01 reads as 312
    // samples.
    c->preskip = packet[10] | (packet[11] << 8);
    return;
  }
  if (length >= 8 && std::memcmp(packet, "OpusTags", 8) == 0) return;
  c->packets.emplace_back(packet, packet + length);
}


}  // namespace

bool EncodeOpus(const Pcm& pcm, uint32_t bitrate, bool looping, OpusEntry* out, std::string* error) {
  if (pcm.rate != title::kOpusRate) {
    *error = "opus entries are 48000 Hz, this audio is " + std::to_string(pcm.rate) + " Hz";
    return false;
  }
  int status = 0;
  OggOpusComments* comments = ope_comments_create();
  OggOpusEnc* enc = ope_encoder_create_pull(comments, static_cast<opus_int32>(pcm.rate),
                                            static_cast<int>(pcm.channels), 0, &status);
  if (!enc) {
    ope_comments_destroy(comments);
    *error = std::string("the opus encoder refused: ") + ope_strerror(status);
    return false;
  }
  Collected collected;
  // Set before any audio is written, so that no packet, the header with the pre-skip included,
  // goes by uncollected.
  ope_encoder_ctl(enc, OPE_SET_PACKET_CALLBACK(&OnPacket, &collected));
  ope_encoder_ctl(enc, OPUS_SET_BITRATE(static_cast<opus_int32>(bitrate)));
  // Record positions and the seek table both count on this one fixed packet length.
  ope_encoder_ctl(enc, OPUS_SET_EXPERT_FRAME_DURATION(OPUS_FRAMESIZE_10_MS));
  ope_encoder_ctl(enc, OPUS_SET_COMPLEXITY(10));
  ope_encoder_write_float(enc, pcm.samples.data(), static_cast<int>(pcm.frames()));
  ope_encoder_drain(enc);
  unsigned char* page = nullptr;
  opus_int32 page_length = 0;
  while (ope_encoder_get_page(enc, &page, &page_length, 1)) {
  }
  ope_encoder_destroy(enc);
  ope_comments_destroy(comments);

  // The records; record k's packet decodes samples [k x 480, (k + 1) x 480) of the decoder's
  // output, of which the first `preskip` are the encoder's delay.
  std::vector<uint32_t> offsets;
  for (size_t k = 0; k < collected.packets.size(); ++k) {
    const std::vector<uint8_t>& p = collected.packets[k];
    offsets.push_back(static_cast<uint32_t>(out->data.size()));
    const size_t back_to = k >= title::kOpusPrerollPackets ? k - title::kOpusPrerollPackets : 0;
    zev::append_be32(out->data, static_cast<uint32_t>(k * title::kOpusPacketFrames));
    // The position just written is 4 bytes long, so size - 4 is this record's own start. The field
    // is the distance back to the record where decoding has to begin; the first few records point
    // back to record 0.
    zev::append_be16(out->data, static_cast<uint16_t>(out->data.size() - 4 - offsets[back_to]));
    zev::append_be16(out->data, static_cast<uint16_t>(p.size()));
    out->data.insert(out->data.end(), p.begin(), p.end());
  }
  const uint32_t frames = pcm.frames();
  zev::append_be32(out->format, title::kOpusRate);
  zev::append_be32(out->format, frames);
  zev::append_be32(out->format, pcm.channels);
  zev::append_be32(out->format, collected.preskip);
  zev::append_be32(out->format, 0);  // loop start: the whole entry, so on a 128-sample boundary
  // Rounded down to a whole granule: with a granule of 128, 1000 frames end the loop at 896.
  zev::append_be32(out->format, frames / title::kOpusLoopGranule * title::kOpusLoopGranule);
  out->format.push_back(looping ? 255 : 0);
  out->format.push_back(0);
  zev::append_be16(out->format, 0);
  zev::append_be32(out->format, static_cast<uint32_t>(collected.packets.size()));
  // The seek table, in output samples after the pre-skip.
  for (uint32_t f = 0; f * title::kOpusSeekFrame < frames; ++f) {
    // The table is asked for output samples but packets count the delay too: with a pre-skip of
    // 312, output sample 1024 is decoder sample 1336, in record 2.
    const uint32_t decoder_sample = f * title::kOpusSeekFrame + collected.preskip;
    uint32_t k = decoder_sample / title::kOpusPacketFrames;
    if (k >= offsets.size()) k = static_cast<uint32_t>(offsets.size()) - 1;
    zev::append_be32(out->format, offsets.empty() ? 0 : offsets[k]);
  }
  // *out is partly filled by now, so a caller must drop it on false, as Encode does.
  if (collected.packets.empty()) {
    *error = "the opus encoder gave no packets";
    return false;
  }
  return true;
}

}  // namespace prismora::samplec
