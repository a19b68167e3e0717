#pragma once

class Scene;

// The interface shell's part of the game scene: the camera's pan and zoom, the bitcoin offer
// window, the settings window's sound sliders, text size, promo field, promo message, video offer
// and credits page, the
// video-channel pop-up, the rating prompt, the version label, the restart curtain's hand-over,
// the frame-time readout (with --fps) and the controllers behind them. Fills the window shells
// under Canvas/Windows when they exist, otherwise makes its own.
//
// Paths:
//   Controllers/{BitcoinController,ApiController,RatingController,MusicController,ButtonsController,PanZoom,
//                TextSizeChoice}
//   Canvas/Windows/Settings/Panel/Card/{MusicSlider,SoundSlider,TextSize/{Small,Normal,Large},PromoInput[/Submit],
//                                       PromoText,VideoButton,Notif,CreditsButton,Version}
//   Canvas/Windows/Settings/Panel/Card/Credits/{Scroll/Content/{Game,DejaVu,Noto,Libraries},Back}
//   Canvas/Windows/BitcoinAddUI/Panel/Card/{Ladder/Slot0..4,WatchButton,ChangeButton,ChannelButton,FbButton}
//   Canvas/Windows/youtube/Panel/Card/VisitButton
//   Canvas/Windows/Rating/Panel/Card/{RateButton,NoButton}
//   TutorialCanvas/{FirstTutorial..NinthTutorial}[/NextButton]
//   FPSCanvas/FPS
// Call it after the floor's and edit mode's parts: it looks up their menu, labels and move buttons.
void BuildShell(Scene& scene);

// Connects the floor's calls for buttons, sounds and the offer window to this part's controllers.
void LinkShell();
