// The declarations of the stream classes' constructors and shared methods, as the
// plug-in registers them, for the tests that call them.
#pragma once

// Constructors of the stream classes.
constexpr const char *kOverFile = "Constructor(f as FolderItem,write as Boolean)";
// The direction comes first here, while kOverFile has it after the file; a test passes its
// arguments in the declared order.
constexpr const char *kOverChannels = "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader)";
constexpr const char *kReaderFromFile = "Constructor(src as FolderItem)";
constexpr const char *kReaderFromFileWithBuffer = "Constructor(src as FolderItem,buffer as MemoryBlock)";
// This asks for IBinaryStreamReader where kOverChannels asks for IStreamReader. ScriptedReader
// lists both by default, so one double serves either constructor.
constexpr const char *kReaderFromChannel = "Constructor(reader as IBinaryStreamReader)";
constexpr const char *kReaderFromChannelWithBuffer = "Constructor(reader as IBinaryStreamReader,buffer as MemoryBlock)";
constexpr const char *kWriterToFile = "Constructor(dst as FolderItem)";
constexpr const char *kWriterToChannel = "Constructor(writer as IBinaryStreamWriter)";
constexpr const char *kWriterToChannelWithBuffer = "Constructor(writer as IBinaryStreamWriter,buffer as MemoryBlock)";
// The tests hold includeGZHeader true to format 0 and false to format 2; zlib output needs the
// constructor with a format.
constexpr const char *kWriterToBinaryStream = "Constructor(writer as BinaryStream,includeGZHeader as Boolean)";
// The constructors that take a format: 0 gzip, 1 zlib, 2 bare deflate, 3 detect (reading).
constexpr const char *kOverFileInFormat = "Constructor(f as FolderItem,write as Boolean,format as Integer)";
// The direction decides which formats pass: 3 is taken when write is false and refused with
// LastError -2 when it is true.
constexpr const char *kOverChannelsInFormat =
    "Constructor(write as Boolean,writer as IStreamWriter,reader as IStreamReader,format as Integer)";
constexpr const char *kReaderFromFileInFormat = "Constructor(src as FolderItem,format as Integer)";
constexpr const char *kReaderFromChannelInFormat = "Constructor(reader as IBinaryStreamReader,format as Integer)";
constexpr const char *kWriterToFileInFormat = "Constructor(dst as FolderItem,format as Integer)";
constexpr const char *kWriterToChannelInFormat = "Constructor(writer as IBinaryStreamWriter,format as Integer)";
constexpr const char *kWriterToBinaryStreamInFormat = "Constructor(writer as BinaryStream,format as Integer)";

// Methods that several of the stream classes share.
constexpr const char *kRead = "Read(count as Integer) as String";
constexpr const char *kWrite = "Write(data as String)";
// The answer belongs to the latest call, so read it straight after the call under test: on a
// failed writer, Write leaves 1 and a following Flush leaves -1.
constexpr const char *kLastError = "LastError() as Integer";
constexpr const char *kEOF = "EOF() as Boolean";
// Offsets count decompressed bytes. From position 700, Seek(1000, true) aims at 1700, and Seek(10,
// false) at byte 10.
constexpr const char *kSeek = "Seek(offset as Integer,relative as Boolean)";
constexpr const char *kReadBlock = "ReadBlock() as Integer";
constexpr const char *kWriteBlock = "WriteBlock(count as Integer)";
constexpr const char *kBind = "Bind(writer as IBlockWriter)";
constexpr const char *kReadLine = "ReadLine() as String";
constexpr const char *kHasNext = "HasNext() as Boolean";
constexpr const char *kGetNext = "GetNext() as String";
