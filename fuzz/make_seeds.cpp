// Writes the fuzzers' seed corpora: small modules made with the test suite's
// module builder (fuzz/corpus/module), data directories in the data fuzzer's
// input layout built around one of them (fuzz/corpus/data), and position
// walks through every scene for the timeline fuzzer (fuzz/corpus/timeline).
//   fuzz_make_seeds CORPUS_DIR
// Given a data directory made by `molvaren-tool make-data`, it writes seeds
// from that data set instead: its module, and the data fuzzer's input for the
// whole set. Those are too large to keep in the repository, so CI makes them
// at run time.
//   fuzz_make_seeds CORPUS_DIR DATA_DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/module_builder.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The image without the builder's extra byte after it.
Bytes image_of(const test::ModuleBuilder& builder) {
    Bytes image = builder.build();
    image.pop_back();
    return image;
}

std::vector<std::int8_t> square(std::uint32_t length, int half_period) {
    std::vector<std::int8_t> data(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        data[i] = (static_cast<int>(i) / half_period) % 2 == 0 ? 60 : -60;
    }
    return data;
}

void add_samples(test::ModuleBuilder& m) {
    m.set_sample(1, {.length = 64, .loop_start = 16, .loop_length = 48, .volume = 64, .data = square(64, 8)});
    m.set_sample(2, {.length = 40, .volume = 48, .finetune = 5, .data = square(40, 4)});
    m.set_sample(3, {.length = 2, .loop_start = 0, .loop_length = 2, .volume = 80, .data = {100, -100}});
}

// Every effect and extended effect once, on a few channels.
Bytes effects_module() {
    test::ModuleBuilder m(4);
    add_samples(m);
    m.set_orders({0, 1});
    struct Cell { int row, channel, sample, note, effect, param; } cells[] = {
        {0, 0, 1, 36, 0x0, 0x47}, {0, 1, 2, 24, 0x1, 0x03}, {0, 2, 1, 48, 0x2, 0x04}, {0, 3, 3, 60, 0xC, 0x50},
        {1, 0, 0, 40, 0x3, 0x08}, {1, 1, 0, 84, 0x4, 0x8F}, {2, 0, 0, 84, 0x5, 0x21}, {2, 1, 0, 84, 0x6, 0x0F},
        {3, 2, 1, 30, 0x7, 0x44}, {3, 3, 2, 30, 0x8, 0x80}, {4, 0, 1, 30, 0x9, 0xFF}, {4, 1, 0, 84, 0xA, 0xF1},
        {5, 0, 0, 84, 0xE, 0x1F}, {5, 1, 0, 84, 0xE, 0x2F}, {5, 2, 0, 84, 0xE, 0x31}, {5, 3, 0, 84, 0xE, 0x47},
        {6, 0, 1, 36, 0xE, 0x57}, {6, 1, 0, 84, 0xE, 0x60}, {7, 1, 0, 84, 0xE, 0x62}, {7, 2, 0, 84, 0xE, 0x76},
        {8, 0, 0, 84, 0xE, 0x8F}, {8, 1, 2, 50, 0xE, 0x92}, {8, 2, 0, 84, 0xE, 0xA3}, {8, 3, 0, 84, 0xE, 0xB3},
        {9, 0, 1, 36, 0xE, 0xC2}, {9, 1, 2, 40, 0xE, 0xD3}, {9, 2, 0, 84, 0xE, 0xE2}, {10, 0, 0, 84, 0xF, 0x03},
        {10, 1, 0, 84, 0xF, 0x7D}, {11, 0, 0, 84, 0xD, 0x99}, {12, 0, 1, 83, 0x4, 0xFF}, {13, 0, 0, 0, 0x1, 0xFF},
    };
    for (const Cell& c : cells) {
        m.set_note(c.row < 11 ? 0 : 1, c.row, c.channel, c.sample, c.note, c.effect, c.param);
    }
    m.set_note(1, 20, 0, 0, 84, 0xB, 0x00);
    return image_of(m);
}

// Speed 0 stops the row counter for good.
Bytes frozen_module() {
    test::ModuleBuilder m(4);
    add_samples(m);
    m.set_orders({0});
    m.set_note(0, 0, 0, 1, 36, 0xF, 0x00);
    m.set_note(0, 0, 1, 2, 40, 0xE, 0x91);
    return image_of(m);
}

// A header at the edge of its ranges: song length 0, a restart past it, an
// order list that names a pattern past the song, a loop reaching past its
// sample's end, a sample number a damaged cell holds.
Bytes edge_module() {
    test::ModuleBuilder m(2);
    m.set_sample(1, {.length = 32, .loop_start = 24, .loop_length = 40, .volume = 255, .finetune = 0xFF,
                     .data = square(32, 2)});
    m.set_sample(31, {.length = 4, .loop_start = 2, .loop_length = 2, .data = {1, 2, 3, 4}});
    m.set_orders({0, 0, 1});
    m.set_song_length(0);
    m.set_restart(126);
    m.set_order(127, 2);
    m.set_note(0, 0, 0, 1, 0, 0x9, 0x01);
    m.set_note(0, 1, 1, 31, 83, 0x0, 0x37);
    m.set_cell(0, 2, 0, 0xFF, 0xFFF, 0xE, 0xE5);
    m.set_note(1, 63, 0, 1, 10, 0xE, 0x6F);
    m.set_note(2, 5, 1, 0, 84, 0xD, 0x64);
    return image_of(m);
}

// More channels: one row per channel starting a note.
Bytes wide_module(int channels) {
    test::ModuleBuilder m(channels);
    add_samples(m);
    m.set_orders({0});
    m.set_restart(3);
    for (int c = 0; c < channels; ++c) {
        m.set_note(0, c % 64, c, 1 + c % 3, 12 + c, c % 2 == 0 ? 0x4 : 0xA, 0x34);
    }
    m.set_note(0, 40, 0, 0, 84, 0xF, 0x01);
    return image_of(m);
}

// A song that loops back to its restart entry, with a pattern loop and a
// pattern delay in the way.
Bytes looping_module() {
    test::ModuleBuilder m(4, "FLT4");
    add_samples(m);
    m.set_orders({0, 1, 0, 1});
    m.set_restart(2);
    m.set_note(0, 0, 0, 1, 36, 0xE, 0x60);
    m.set_note(0, 3, 0, 2, 38, 0xE, 0x63);
    m.set_note(0, 4, 1, 1, 40, 0xE, 0xE3);
    m.set_note(1, 0, 2, 3, 20, 0xB, 0x03);
    m.set_note(1, 0, 3, 1, 22, 0xD, 0x32);
    return image_of(m);
}

// The data fuzzer's input for a directory of eleven files.
struct FileSpec {
    int kind;  // 0 file, 1 missing, 2 a directory
    std::uint32_t length;
    Bytes content;
};

Bytes data_input(const std::vector<FileSpec>& files) {
    Bytes input;
    for (const FileSpec& file : files) {
        input.push_back(static_cast<std::uint8_t>(file.kind));
        for (int shift = 0; shift < 32; shift += 8) {
            input.push_back(static_cast<std::uint8_t>(file.length >> shift));
        }
    }
    for (const FileSpec& file : files) {
        input.insert(input.end(), file.content.begin(), file.content.end());
    }
    return input;
}

std::vector<FileSpec> full_data_set(const Bytes& module) {
    const std::uint32_t sizes[] = {640000, 320000, 320000, 640000, 320000, 320000, 320000, 65536, 21056, 61440};
    std::vector<FileSpec> files{{0, static_cast<std::uint32_t>(module.size()), module}};
    for (std::uint32_t size : sizes) {
        files.push_back({0, size, {}});
    }
    return files;
}

// The timeline fuzzer's input: twelve bytes per update.
struct Update {
    std::int32_t position;
    std::uint32_t frame_time;
    std::int32_t advance;
};

void put32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

Bytes timeline_input(const std::vector<Update>& updates) {
    Bytes input;
    for (const Update& u : updates) {
        put32(input, static_cast<std::uint32_t>(u.position));
        put32(input, u.frame_time);
        put32(input, static_cast<std::uint32_t>(u.advance));
    }
    return input;
}

Bytes read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

// The data set's files in load order; the pictures' contents do not matter
// to the loader, only their lengths.
void write_data_set_seeds(const std::filesystem::path& corpus, const std::filesystem::path& data) {
    const char* names[] = {"tehas2.mod", "dd.raw",  "na_eka.raw", "na_toka.raw", "onnettomuus.raw", "paa.raw",
                           "siunaus.raw", "ukko.raw", "ratas.raw",  "kooste.raw",  "molvaren.raw"};
    const Bytes module = read_file(data / names[0]);
    write(corpus / "module" / "generated.mod", module);
    std::vector<FileSpec> files{{0, static_cast<std::uint32_t>(module.size()), module}};
    for (std::size_t i = 1; i < std::size(names); ++i) {
        files.push_back({0, static_cast<std::uint32_t>(std::filesystem::file_size(data / names[i])), {}});
    }
    write(corpus / "data" / "generated", data_input(files));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_DIR [DATA_DIR]\n");
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    try {
        if (argc == 3) {
            write_data_set_seeds(corpus, argv[2]);
            return 0;
        }
        const Bytes effects = effects_module();
        write(corpus / "module" / "effects.mod", effects);
        write(corpus / "module" / "frozen.mod", frozen_module());
        write(corpus / "module" / "edge.mod", edge_module());
        write(corpus / "module" / "wide8.mod", wide_module(8));
        write(corpus / "module" / "wide32.mod", wide_module(32));
        write(corpus / "module" / "looping.mod", looping_module());

        std::vector<FileSpec> files = full_data_set(effects);
        write(corpus / "data" / "complete", data_input(files));
        files[5].length = 40 * 8000 - 321;  // paa.raw one byte short of its last shown row
        files[2].kind = 1;     // na_eka.raw missing
        files[10].kind = 2;    // molvaren.raw a directory
        write(corpus / "data" / "damaged", data_input(files));
        files = full_data_set(effects);
        files[0].length -= 1;  // the module's last sample byte cut off
        write(corpus / "data" / "short_module", data_input(files));

        std::vector<Update> walk;
        std::uint32_t frame_time = 0;
        for (std::int32_t position : {-37, 0, 200, 347, 348, 400, 416, 548, 600, 604, 605, 608, 700, 800, 1001,
                                      1148, 1200, 1300, 1348, 1400, 1416, 1500, 1600, 1631, 1632, 1648, 1801,
                                      2000, 2032, 2200, 2400, 2548}) {
            frame_time += 2;
            walk.push_back({position, frame_time, 1});
        }
        write(corpus / "timeline" / "walk", timeline_input(walk));
        write(corpus / "timeline" / "odd", timeline_input({{-2147483647 - 1, 0, 0},
                                                           {1632, 214748364, 2147483647},
                                                           {2147483647, 3, -36000},
                                                           {1599, 100000000, 7},
                                                           {1700, 9, 5}}));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_make_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
