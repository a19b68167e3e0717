/*
 * Holds the volume levels, the audio sources and the clip names behind one call for each kind of
 * effect. The calls end in PlayOnce; the two human ones first pick a clip through PlayAny.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/Controller.h"

class Slider;
class AudioSource;

// Music and effect volumes (two sliders, kept in the preferences) and the one-shot effects.
class MusicController : public Controller<MusicController> {
public:
    // These two defaults hold until the preferences have a stored value.
    float sound = 0.4f;
    float music = 0.4f;
    Slider* soundSlider = nullptr;
    Slider* musicSlider = nullptr;
    AudioSource* sounds = nullptr;
    // Gets its volume from the effects slider, but the Play calls here use `sounds`.
    AudioSource* soundsAI = nullptr;
    std::string coin = "coin";
    std::string button = "button";
    std::string buttonFill = "button_fill";
    std::vector<std::string> humanGood;
    std::vector<std::string> humanBad;

    MusicController() = default;
    MusicController(const MusicController& o) = default;
    ~MusicController() override;
    void RemapReferences(const CloneMap& m) override;
    void Awake() override;
    void Start() override;

    void OnValueChangedMusic();
    void OnValueChangedSound();
    void PlayCoin();
    void PlayButton();
    void PlayButtonFill();
    void PlayHumanGood();
    void PlayHumanBad();

private:
    void PlayOnce(const std::string& clip);
    void PlayAny(const std::vector<std::string>& clips);
};
