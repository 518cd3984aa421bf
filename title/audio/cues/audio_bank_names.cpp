// The name tables and bank names (see the header). Every name here must resolve in the bank
// sources under content/audio/banks/ (tests/audio_banks checks it against the built banks).
#include "audio/cues/audio_bank_names.h"

#include "audio/cues/cue_ids.h"

namespace title {

// One name per id: a bank open stores every entry's lookup at its id, so a second name of an id
// that the bank lacks would overwrite the first one's handle. Several banks may define one name
// (the music cues start the beat clock of bank 3 as well as a bed of bank B). Ids 27, 41 and 50
// are played by nothing.
const AudioNameEntry kAudioCueNames[] = {
#define PRISMORA_CUE_NAME(id, op_name, code_name) {id, #op_name},
    PRISMORA_AUDIO_CUES(PRISMORA_CUE_NAME)
#undef PRISMORA_CUE_NAME
    {0, nullptr},
};

// The controls the title sets every frame, by id.
const AudioNameEntry kAudioControlNames[] = {
    {0, "player_speed"},
    {1, "paused"},
    {2, "darter_count"},
    {3, "attractor_level_1"},
    {4, "attractor_level_2"},
    {5, "attractor_level_3"},
    {6, "attractor_level_4"},
    {7, "attractor_level_5"},
    {8, "sfx_volume"},
    {9, "music_volume"},
    {10, "best_side_statistic"},
    {11, "best_score"},
    {12, "enemy_count"},
    {13, "time_left"},
    {14, "zone_distance"},
    {15, "stage"},
    {16, "mode_value"},
    {17, "player_x"},
    {18, "player_y"},
    {19, "wave_time_left"},
    {20, "blast_hits"},
    {21, "rivals_slowed"},
    {22, "event_x"},
    {0, nullptr},
};

// Output 0: the beat of the music (numbered bank 3); 1 to 12: the master's reverb settings in the
// order the engine takes them.
const AudioNameEntry kAudioOutputNames[] = {
    {0, "beat_level"},
    {1, "reverb_room"},
    {2, "reverb_room_hf"},
    {3, "reverb_room_rolloff"},
    {4, "reverb_decay_time"},
    {5, "reverb_decay_hf_ratio"},
    {6, "reverb_reflections"},
    {7, "reverb_reflections_delay"},
    {8, "reverb_level"},
    {9, "reverb_delay"},
    {10, "reverb_diffusion"},
    {11, "reverb_density"},
    {12, "reverb_hf_reference"},
    {0, nullptr},
};

const AudioBankNames kAudioBankNames = {
    /*search_path=*/"game:\\audio\\",  // the data set's name follows it directly
    /*master_file=*/"game:\\audio\\master.aob",
    /*master_graph=*/"master",
    /*master_output_send=*/"out_main",
    /*master_indexed_send=*/"out_front",
    /*a_file=*/"game:\\audio\\bank_a.aob",
    /*a_graph=*/"bank_a",
    /*a_send=*/"send_main",
    /*a_return=*/"from_a",
    /*b_file=*/"game:\\audio\\bank_b.aob",
    /*b_graph=*/"bank_b",
    /*b_send_first=*/"send_main",
    /*b_return_first=*/"from_b",
    /*b_send_second=*/"send_front",
    /*b_return_second=*/"from_b_front",
    /*numbered_graph=*/"bank",
    /*numbered_file_format=*/"game:\\audio\\bank_%d.aob",
    /*numbered_send_first_format=*/"send_main",
    /*numbered_return_first_format=*/"from_%d",
    /*numbered_send_second_format=*/"send_front",
    /*numbered_return_second_format=*/"from_%d_front",
    /*master_reverb_send=*/"out_reverb",
};

}  // namespace title
