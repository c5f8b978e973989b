// FileEndData: the accessor of one file's end-of-file trailer (trailer data, then the 8-byte end
// header: 0xDEADBEEF and the trailer length). Lives for one step; holds no file open between calls.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class FileEndDataImpl;

class FileEndData {
public:
    // Raised only for a damaged end header: what() is "FileEndData::readheader" (end bytes
    // unreadable) or "FileEndData::header" (length beyond the file).
    class FEDError : public std::exception {
    public:
        explicit FEDError(const char* text) : text(text) {}
        const char* what() const noexcept override { return text; }

    private:
        const char* text;
    };

    // The end header: the marker, then the trailer length, each a little-endian 32-bit word.
    static constexpr uint32_t endmarker = 0xDEADBEEF;
    static constexpr uint32_t endheadersize = 8;

    // Looks for the end header at once (readheader). May raise FEDError.
    // Readers pass readonly true; only the save pipeline passes false.
    FileEndData(const std::string& path, bool readonly);
    ~FileEndData();
    FileEndData(const FileEndData&) = delete;
    FileEndData& operator=(const FileEndData&) = delete;

    void readheader();
    bool found() const;
    // Offset of the trailer data, which is also the length of the executable before it.
    uint32_t offset() const;
    uint32_t length() const;

    // out becomes the trailer data; false when nothing was found or not all bytes arrived.
    bool read(std::vector<unsigned char>& out);
    // Replaces the trailer (or appends one behind the last byte), ends the file with a new end
    // header and truncates behind it. The file must not have changed since construction.
    bool write(const std::vector<unsigned char>& data);
    // The same with the trailer data given as two pieces, head then body, which need not be
    // together in memory (a note's header and its payload).
    bool write(const unsigned char* head, uint32_t headlength, const unsigned char* body,
               uint32_t bodylength);

private:
    FileEndDataImpl* impl;
};

using FEDError = FileEndData::FEDError;
