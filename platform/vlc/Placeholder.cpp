// placeholder until the media-player layer lands
