// The name tables and bank names (see the header). Every name here must resolve in the bank
// sources under content/audio/banks/.
#include "audio/cues/audio_bank_names.h"

namespace title {

const AudioNameEntry kAudioCueNames[] = {
    {0, nullptr},
};

const AudioNameEntry kAudioControlNames[] = {
    {0, nullptr},
};

const AudioNameEntry kAudioOutputNames[] = {
    {0, nullptr},
};

const AudioBankNames kAudioBankNames = {
    /*search_path=*/"game:\\audio",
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
};

}  // namespace title
