#pragma once
class DiskWriter;

// While one is alive, every change to the preference store and the save store belongs to one
// group: they reach the disk together, or the next launch finishes them (DiskWriter groups).
// For changes that mean nothing apart, like a payment and the table it bought.
class SaveTogether {
public:
    SaveTogether();
    ~SaveTogether();
    SaveTogether(const SaveTogether&) = delete;
    SaveTogether& operator=(const SaveTogether&) = delete;

private:
    DiskWriter* prefs_;
    DiskWriter* saves_;
};
